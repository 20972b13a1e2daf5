// Recording and playing back a frame's stores.
#include "platform/bench/store_trace.h"

#include <cstring>

namespace platform {

StoreTrace::StoreTrace(std::size_t expected_stores) {
    offsets_.reserve(expected_stores);
    values_.reserve(expected_stores);
    runs_.reserve(expected_stores / 8);
}

// Clearing keeps the vectors' capacity, so the room taken in the constructor serves each later
// trace too.
void StoreTrace::begin() {
    runs_.clear();
    offsets_.clear();
    values_.clear();
    bytes_ = 0;
    recording_ = true;
}

void StoreTrace::stored(uint8_t* page, uint32_t size, uint32_t offset, uint32_t value, int width) {
    if (!recording_) return;
    // A run is a stretch of offsets_ and values_, end excluded. Two 4-byte stores and then a
    // 1-byte store on one page give the runs [0, 2) and [2, 3). A clear leaves a run of width 0 at
    // the back, so the store after it opens a new one.
    if (runs_.empty() || runs_.back().base != page || runs_.back().width != width)
        runs_.push_back(Run{page, size, width, offsets_.size(), offsets_.size(), 0});
    offsets_.push_back(offset);
    values_.push_back(value);
    runs_.back().end = offsets_.size();
    bytes_ += static_cast<uint64_t>(width);
}

void StoreTrace::filled(uint8_t* page, uint32_t size, uint8_t value) {
    if (!recording_) return;
    // The fill owns no offsets, so its begin and end are equal. Its place in runs_ alone keeps it
    // in order between the stores before and after it.
    runs_.push_back(Run{page, size, 0, offsets_.size(), offsets_.size(), value});
    bytes_ += size;
}

// The view has no observer, so these are the checked stores the programs
// make, without the recording.
void StoreTrace::replay_run(PageView view, int width, const uint32_t* offsets, const uint32_t* values,
                            std::size_t count) {
    // The width is chosen once for the run, which keeps the test out of the loops being timed.
    switch (width) {
        case 4:
            for (std::size_t i = 0; i < count; ++i) view.store32(offsets[i], values[i]);
            break;
        case 2:
            for (std::size_t i = 0; i < count; ++i) view.store16(offsets[i], static_cast<uint16_t>(values[i]));
            break;
        default:
            for (std::size_t i = 0; i < count; ++i) view.store8(offsets[i], static_cast<uint8_t>(values[i]));
            break;
    }
}

void StoreTrace::replay() const {
    for (const Run& run : runs_) play(run, PageView{run.base, run.size});
}

// made_on is only compared with each run's base, never read through.
void StoreTrace::replay_into(const uint8_t* made_on, PageView view) const {
    for (const Run& run : runs_)
        if (run.base == made_on) play(run, view);
}

void StoreTrace::play(const Run& run, PageView view) const {
    if (run.width == 0) {
        std::memset(view.base, run.fill, view.size);
        return;
    }
    replay_run(view, run.width, offsets_.data() + run.begin, values_.data() + run.begin, run.end - run.begin);
}

}  // namespace platform
