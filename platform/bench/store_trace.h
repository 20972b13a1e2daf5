// The store trace: every store one frame makes through page views, in
// order, kept so that it can be played again into the page in a tight loop.
// Playing it back costs what the frame's memory traffic alone costs, which
// is the floor the benchmark holds each program's drawing against.
//
// The machine hands each page view the trace while one is attached
// (Machine::set_store_observer); views made before stay as they were, so a
// trace is begun and ended at shown frames, where every program takes a new
// view of its draw page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace platform {

class StoreTrace : public StoreObserver {
  public:
    // Room for this many stores before the first frame, so recording a
    // frame does not grow the buffers in the middle of it.
    explicit StoreTrace(std::size_t expected_stores = 1u << 20);

    // Forgets the last trace and starts taking stores.
    void begin();
    // Stops taking stores; views that still hold the trace store as usual.
    void end() { recording_ = false; }
    bool recording() const { return recording_; }

    void stored(uint8_t* page, uint32_t size, uint32_t offset, uint32_t value, int width) override;
    // A clear is kept as one run of width 0, played back as a memset.
    void filled(uint8_t* page, uint32_t size, uint8_t value) override;

    std::size_t stores() const { return offsets_.size(); }
    // Bytes the trace stores (dropped bytes counted as asked).
    uint64_t bytes() const { return bytes_; }

    // The same stores in the same order, each into the page it was made on.
    void replay() const;
    // Only the stores made on the page at made_on, into another page of
    // the same size (tests play a frame onto a copy of the page before it).
    void replay_into(const uint8_t* made_on, PageView view) const;

  private:
    // Consecutive stores of one width into one page; width 0: a fill with
    // the value in fill.
    struct Run {
        uint8_t* base;
        uint32_t size;
        int width;
        std::size_t begin, end;
        uint8_t fill;
    };
    void play(const Run& run, PageView view) const;
    static void replay_run(PageView view, int width, const uint32_t* offsets, const uint32_t* values,
                           std::size_t count);

    bool recording_ = false;
    std::vector<Run> runs_;
    std::vector<uint32_t> offsets_;
    std::vector<uint32_t> values_;
    uint64_t bytes_ = 0;
};

}  // namespace platform
