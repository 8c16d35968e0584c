// Rounding on the hot paths (INT stores, array indices) without calls into
// the maths library, with the same results as std::trunc and std::floor.
#pragma once

#include <cmath>
#include <cstdint>

#include "program/numeric.h"

namespace velmo {

// Truncation toward zero, keeping the double: -0.5 gives -0, NaN and the
// infinities stay, and every double of 2^52 or more is already whole.
inline double truncate(double x) {
    if (!(std::fabs(x) < 4503599627370496.0)) return x;
    return std::copysign(static_cast<double>(static_cast<int64_t>(x)), x);
}

// What nearestIndex gives for NaN: below every array, but for one that
// starts at the lowest int32 (indexOutside tells that case apart).
inline constexpr int32_t kNanIndex = INT32_MIN;

// floor(x + 0.5) as an int32, saturating: the element an array index
// selects.
inline int32_t nearestIndex(double x) {
    const double y = x + 0.5;
    if (!(std::fabs(y) < 2147483648.0)) return std::isnan(y) ? kNanIndex : toInt32(std::floor(y));
    // In range: the cast truncates toward zero, and a negative fraction
    // steps down one to the floor.
    auto i = static_cast<int32_t>(y);
    if (static_cast<double>(i) > y) --i;
    return i;
}

}  // namespace velmo
