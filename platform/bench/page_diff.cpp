// Copying a page, collecting the runs a frame changed, storing them again.
#include "platform/bench/page_diff.h"

#include <algorithm>
#include <cstring>

namespace platform {

void PageDiff::begin(const uint8_t* page, uint32_t size) {
    size_ = size;
    if (before_.size() < size) {
        before_.resize(size);
        at_.reserve(size / 2 + 1);
        values_.reserve((size / 2 + 1) * move);
    }
    std::memcpy(before_.data(), page, size);
    at_.clear();
    values_.clear();
    runs_ = bytes_ = 0;
}

// Moves at start, start + 16, ..., the last one ending at end; each held
// inside the page (a page of fewer than 16 bytes has none).
void PageDiff::add_run(const uint8_t* page, uint32_t start, uint32_t end) {
    ++runs_;
    bytes_ += end - start;
    if (size_ < move) return;
    for (uint32_t at = start;; at += move) {
        const uint32_t last = end >= move ? end - move : 0;
        const uint32_t placed = std::min(std::min(at, last), size_ - move);
        at_.push_back(placed);
        values_.insert(values_.end(), page + placed, page + placed + move);
        if (at + move >= end) break;
    }
}

// Eight bytes at a time while they are alike, byte by byte where they are not.
void PageDiff::end(const uint8_t* page) {
    const uint8_t* before = before_.data();
    uint32_t at = 0, run_start = 0;
    bool in_run = false;
    while (at < size_) {
        if (!in_run && at + 8 <= size_) {
            uint64_t was, now;
            std::memcpy(&was, before + at, 8);
            std::memcpy(&now, page + at, 8);
            if (was == now) {
                at += 8;
                continue;
            }
        }
        const bool changed = before[at] != page[at];
        if (changed && !in_run) run_start = at;
        if (!changed && in_run) add_run(page, run_start, at);
        in_run = changed;
        ++at;
    }
    if (in_run) add_run(page, run_start, size_);
}

void PageDiff::store(uint8_t* page) const {
    const uint8_t* from = values_.data();
    const uint32_t* at = at_.data();
    for (std::size_t i = 0, n = at_.size(); i < n; ++i, from += move) std::memcpy(page + at[i], from, move);
}

}  // namespace platform
