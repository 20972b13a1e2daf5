// What one frame changed on its page: the page is copied before the frame
// and compared after it, byte by byte, into maximal runs of changed bytes.
// Storing those runs again into the page as the next frame's drawing finds
// it costs what writing the frame's result alone costs: the yardstick the
// benchmark holds each program's drawing against (changed_ratio). Each run
// is stored as 16-byte moves, the last one ending where the run ends, so a
// run of up to 16 bytes is one store; the bytes a move covers past its run
// are the page's own (taken from the page after the frame), so storing
// them into the page as the frame left it changes nothing. It stands
// outside the programs, so their page views stay plain base and size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class PageDiff {
  public:
    // The page as the frame finds it. The buffers grow only when a larger
    // page is met, never from one frame to the next.
    void begin(const uint8_t* page, uint32_t size);
    // Every maximal run of bytes that differ from the copy, in address
    // order, with the bytes the page now holds.
    void end(const uint8_t* page);

    std::size_t runs() const { return runs_; }
    std::size_t bytes() const { return bytes_; }
    uint32_t size() const { return size_; }
    // The changed runs stored again into page (size() bytes), a page that
    // holds what it held when end() was called everywhere but in the runs.
    void store(uint8_t* page) const;

  private:
    static constexpr uint32_t move = 16;  // bytes a store moves
    void add_run(const uint8_t* page, uint32_t start, uint32_t end);

    uint32_t size_ = 0;
    std::size_t runs_ = 0, bytes_ = 0;
    std::vector<uint8_t> before_;
    std::vector<uint32_t> at_;     // where each move stores
    std::vector<uint8_t> values_;  // its 16 bytes, one move after another
};

}  // namespace platform
