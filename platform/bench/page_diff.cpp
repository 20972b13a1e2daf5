// Copying a page, collecting the words a frame changed, storing them again.
#include "platform/bench/page_diff.h"

#include <cstring>

namespace platform {

void PageDiff::begin(const uint8_t* page, uint32_t size) {
    size_ = size;
    if (before_.size() < size) {
        before_.resize(size);
        offsets_.reserve(size / 4 + 1);
        values_.reserve(size / 4 + 1);
    }
    std::memcpy(before_.data(), page, size);
    offsets_.clear();
    values_.clear();
}

// A last word that would reach past the page is taken from its last four
// bytes, which overlap the word before: both are stored again unchanged.
void PageDiff::end(const uint8_t* page) {
    if (size_ < 4) return;
    for (uint32_t o = 0; o < size_; o += 4) {
        const uint32_t at = o + 4 <= size_ ? o : size_ - 4;
        uint32_t was, now;
        std::memcpy(&was, before_.data() + at, 4);
        std::memcpy(&now, page + at, 4);
        if (was == now) continue;
        offsets_.push_back(at);
        values_.push_back(now);
    }
}

void PageDiff::replay(PageView view) const {
    const uint32_t* offsets = offsets_.data();
    const uint32_t* values = values_.data();
    for (std::size_t i = 0, n = offsets_.size(); i < n; ++i) view.store32(offsets[i], values[i]);
}

}  // namespace platform
