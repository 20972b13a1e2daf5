// A sum that stops at the ends of int32_t instead of wrapping: mouse
// motion summed by the mouse driver and by the hosts' queued input.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

inline int32_t saturating_add(int32_t total, int64_t more) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{total} + more, INT32_MIN, INT32_MAX));
}

}  // namespace platform
