// Defined conversions from script numbers (doubles) to integers.
//
// Scripts compute in doubles, but many places need an integer: the integer
// view of the bit operators, array indices, ids, SUBSTR arguments, CHR, BCD,
// bus settings. A plain C++ cast of NaN, an infinity or an out-of-range value
// is undefined behaviour, so every such conversion goes through these helpers:
//   - NaN converts to 0;
//   - values beyond the target type saturate to its lowest or highest value
//     (so +inf gives INT64_MAX and -inf gives INT64_MIN);
//   - everything else truncates toward zero, as the cast would.
// Integer arithmetic on the results follows the rules of intRem, shiftLeft
// and wrapIncrement below.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmo {

inline int64_t toInt64(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

inline int32_t toInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

inline uint64_t toUint64(double x) {
    if (std::isnan(x) || x <= 0) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(x);
}

// Remainder with the sign of the dividend; `b` must not be 0. INT64_MIN % -1
// overflows in C++, while its mathematical remainder is 0.
inline int64_t intRem(int64_t a, int64_t b) {
    if (b == -1) return 0;
    return a % b;
}

// The remainder of x by d (1 ... 2^32 - 1), given magic = 2^64 / d rounded
// up (remainderMagic), by multiplications alone (Lemire, Kaser and Kurz,
// "Faster remainder by direct computation"): the low 64 bits of magic * x
// hold the fraction x / d, and the high half of that times d is the
// remainder. The high half is taken in two 32-bit halves, which is exact and
// needs no 128-bit type (the 32-bit Windows build has none).
inline uint64_t remainderMagic(uint32_t d) { return UINT64_MAX / d + 1; }
inline uint32_t remainderByMagic(uint32_t x, uint64_t magic, uint32_t d) {
    const uint64_t fraction = magic * x;
    return static_cast<uint32_t>(((fraction >> 32) * d + (((fraction & 0xFFFFFFFFu) * d) >> 32)) >> 32);
}

// Left shift on the two's-complement bit pattern (bits above 64 are lost);
// shifting a negative value left is undefined for signed types.
inline int64_t shiftLeft(int64_t a, int n) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) << n);
}

// Counters that form callback ids wrap instead of overflowing.
inline int32_t wrapIncrement(int32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
}

}  // namespace velmo
