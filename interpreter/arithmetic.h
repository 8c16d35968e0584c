// The arithmetic whose operands may make it fail or take the long way:
// plain functions that the statement loop's instructions call. Each gives
// false for a division by zero, which the caller reports.
#pragma once

#include <cmath>
#include <cstdint>

#include "program/numeric.h"
#include "program/opcodes.h"

namespace velmo {

// %, <<, >>, &, | and ^ on the integer views of `a` and `b`.
bool integerView(int32_t op, double a, double b, double* result);

// a % b in line when both lie well inside the 64-bit range, where the
// plain casts are exact; NaN, the infinities and huge values go the long way.
// Both within 32 bits, the common case, take the much quicker 32-bit
// division; |a| < 2^31 keeps INT32_MIN % -1 out.
inline bool remainderOf(double a, double b, double* result) {
    constexpr double k32 = 2147483648.0;
    if (std::fabs(a) < k32 && std::fabs(b) < k32) [[likely]] {
        const auto divisor = static_cast<int32_t>(b);
        if (divisor == 0) return false;
        *result = static_cast<double>(static_cast<int32_t>(a) % divisor);
        return true;
    }
    constexpr double kRange = 9.0e18;
    if (!(std::fabs(a) < kRange && std::fabs(b) < kRange)) return integerView(Op::Mod, a, b, result);
    const auto divisor = static_cast<int64_t>(b);
    if (divisor == 0) return false;
    *result = static_cast<double>(intRem(static_cast<int64_t>(a), divisor));
    return true;
}

// x % d for x within 32 bits and d a divisor of 1 ... 2^31 - 1 with its
// remainderMagic.
inline double smallRemainder(double x, uint64_t magic, uint32_t d) {
    const auto a = static_cast<int32_t>(x);
    const uint32_t magnitude = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    const auto r = static_cast<int32_t>(remainderByMagic(magnitude, magic, d));
    return static_cast<double>(a < 0 ? -r : r);
}

}  // namespace velmo
