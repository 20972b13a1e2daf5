// The rewind timeline: the machine and program state at any of the last
// frames shown, in bounded memory however long the run.
//
// It keeps sparse snapshots (capture_state images, packed on a thread of
// their own: snapshot_packer.h) and
// the input applied since the oldest, and gives back the state after frame
// k, and the picture shown at k, by unpacking the nearest snapshot at or
// before k and running the program on from there with the same input, as
// the headless runner would. That is exact only because time is given, not
// taken: a host whose time follows shown frames (headless, the page, the
// window while it records) says so (TimelineClock::virtual_time) and the
// re-run counts time as it does; any other host tells the timeline every
// answer it gives (record_clock, record_time_of_day), and the re-run gives
// the same answers again. Every input event the host applies goes to
// record_input.
//
// Use: add it to the run as a step watcher (Session::add_step_watcher); at
// each applied event call record_input; to go back, picture_at(k) for each
// frame shown while rewinding (it changes nothing), then rewind_to(k) and
// Session::resume(last) to go on from k with new input. What was lived after
// k is dropped.
//
// Memory: the snapshots and the input log together stay within
// limits.bytes less room for two raw images and for the snapshot being
// packed (its raw image and the most it can pack to); when they would not,
// every other snapshot goes (the interval doubles), so the frames covered
// never shrink, only re-runs lengthen. Which snapshots go never depends on
// how fast the packing thread is: the newest snapshot is always counted at
// that room, the others at their packed size. A rewind keeps one unpacked
// segment (the raw image of its snapshot and as many later ones as the
// budget has room for, up to six), counted in bytes() too. A budget must
// hold two packed snapshots and four raw images (about 10 MB for these
// programs).
//
// The frame that takes a snapshot only copies the state (0.1 to 0.2 ms);
// it waits for the packing thread only if the snapshot before is still
// being packed, an interval later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <memory>

#include "platform/machine/machine.h"
#include "platform/run/input_script.h"
#include "platform/run/picture.h"
#include "platform/run/session.h"
#include "platform/states/snapshot_packer.h"

namespace platform {

struct TimelineLimits {
    uint64_t frames = 3600;              // any of the last this many shown frames can be given back
    std::size_t bytes = 64u << 20;       // all the timeline holds
    uint64_t interval = 30;              // shown frames between snapshots, at first
    uint64_t segment_stride = 6;         // frames between the raw images of the segment being rewound
};

// How the re-run's time is told: counted from shown frames with the host's
// refresh rate and seed, or the live host's answers, logged.
struct TimelineClock {
    bool virtual_time = true;
    int refresh_hz = 60;
    uint32_t seed = 0;
};

class Timeline : public StepWatcher {
  public:
    Timeline(TimelineLimits limits, TimelineClock clock)
        : limits_(limits), clock_(clock), interval_(limits.interval), packer_(std::make_unique<SnapshotPacker>()) {}

    // Takes a snapshot when one is due.
    void step_ended(Machine& machine, Program& program, Step& last) override;
    // An event the host applied, stamped with the frame it was applied at.
    void record_input(const InputEvent& event);
    // What a host without virtual time answered the program.
    void record_clock(uint32_t ticks) { clock_log_.push_back(ticks); }
    void record_time_of_day(uint32_t seconds) { time_log_.push_back(seconds); }

    // The frames that can be given back: [first_frame(), last_frame()].
    uint64_t first_frame() const { return snapshots_.empty() ? 0 : snapshots_.front().frame; }
    uint64_t last_frame() const { return last_frame_; }
    bool empty() const { return snapshots_.empty(); }

    // The picture shown at frame k; the machine and program are as they
    // were afterwards. False when k is not within the timeline.
    bool picture_at(uint64_t k, Machine& machine, Program& program, Picture& picture);
    // Puts machine and program back as they stood after frame k and drops
    // everything after; last is what that step returned, for
    // Session::resume. False (nothing changed) when k is not within it.
    bool rewind_to(uint64_t k, Machine& machine, Program& program, Step& last);

    // The clock answer given last at or before the frame the timeline ends
    // at (after rewind_to, the frame rewound to); false when it logged none
    // since its oldest snapshot.
    bool last_clock(uint32_t& ticks) const;

    // Until the snapshot taken last is packed (a benchmark measures the
    // frames without it).
    void finish_packing();
    // What the timeline holds now, in bytes (a snapshot being packed with
    // its raw image); and how many snapshots.
    std::size_t bytes() const;
    std::size_t snapshots() const { return snapshots_.size(); }
    uint64_t newest_snapshot() const { return snapshots_.empty() ? 0 : snapshots_.back().frame; }
    uint64_t interval() const { return interval_; }

  private:
    // How far each log had gone at a point of the run, counted from its start.
    struct LogIndex {
        uint64_t input = 0, clock = 0, time = 0;
    };
    struct Snapshot {
        uint64_t frame = 0;  // the shown frames when it was taken
        LogIndex logs;       // the input applied and the answers given by then
        std::size_t raw_size = 0;
        std::string packed;
        std::shared_ptr<PackJob> job;  // until its packed bytes are taken in
    };
    // The unpacked images of one stretch between two snapshots, taken by
    // the last re-run, so that frames shown one after the other backwards
    // each re-run a few frames only.
    struct RawImage {
        uint64_t frame = 0;
        LogIndex logs;
        std::string image;
    };
    struct Segment {
        uint64_t first = 0, end = 0;  // the frames it covers, [first, end)
        std::vector<RawImage> images;
    };

    // Re-runs to the boundary after frame k from the best image; the
    // picture shown at k and how far the logs had gone there.
    bool run_to(uint64_t k, Machine& machine, Program& program, Step& last, Picture* picture, LogIndex& at);
    LogIndex log_end() const;
    friend class ReplayHost;
    const Snapshot* snapshot_at_or_before(uint64_t k) const;
    bool fill_segment(const Snapshot& from, Machine& machine, Program& program);
    // The packed bytes of the snapshots done, taken in; with wait, the
    // newest's too.
    void take_packed(bool wait);
    // A snapshot's raw image, unpacked or still in hand.
    bool raw_image(const Snapshot& s, std::string& out) const;
    void trim();
    // What the budget counts: the logs, every snapshot but the newest at
    // its packed size, and the room for the newest.
    std::size_t held_bytes() const;
    std::size_t newest_room() const;

    TimelineLimits limits_;
    TimelineClock clock_;
    uint64_t interval_;
    std::deque<Snapshot> snapshots_;
    std::deque<InputEvent> input_;  // input_[0] is event number base_.input, and so on
    std::deque<uint32_t> clock_log_, time_log_;
    LogIndex base_;
    uint64_t last_frame_ = 0;
    Segment segment_;
    std::string spare_;  // the raw image of the snapshot packed last, its memory kept for the next
    std::unique_ptr<SnapshotPacker> packer_;
};

}  // namespace platform
