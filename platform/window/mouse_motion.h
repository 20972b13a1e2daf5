// Mouse counts to mickeys for the window. Motion queues up while the
// program is paused or slow, and a scale factor multiplies it, so every
// sum saturates at the int32 limits: an overflow would turn a long drag
// to the right into one to the left, in the window and in its recording.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/machine/saturating.h"

namespace platform {

// Adds `counts` times `scale` to the carried fraction and takes out the
// whole mickeys, held within int32; what is left stays in `carry`.
inline int32_t whole_mickeys(double& carry, int32_t counts, double scale) {
    constexpr double top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    carry += counts * scale;
    if (!(carry > bottom)) carry = bottom;  // NaN lands here too
    if (carry > top) carry = top;
    double whole = std::trunc(carry);
    carry -= whole;
    return static_cast<int32_t>(whole);
}

}  // namespace platform
