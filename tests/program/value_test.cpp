/*
 * Checks the value helpers where plain C++ arithmetic or comparison would surprise or be
 * undefined. Numbers and text compare through the number's printed form, so formatNumber also
 * decides what valuesEqual finds equal. The integer helpers must give a defined result for NaN,
 * infinities and overflow, and the fast remainder must match the % operator exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "program/numeric.h"
#include "program/value.h"

namespace velmo {
namespace {

TEST(FormatNumber, TenSignificantDigits) {
    // Trailing zeros go: 12345678901 rounds to 1.234567890e+10 and prints without the last 0.
    // Negative zero keeps its sign.
    const std::pair<double, const char*> cases[] = {
        {1, "1"}, {0.5, "0.5"}, {2.0 / 3, "0.6666666667"}, {1e-12, "1e-12"},
        {12345678901.0, "1.23456789e+10"}, {-0.0001, "-0.0001"}, {-0.0, "-0"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(formatNumber(x), text) << x;
}

TEST(ValuesEqual, NumbersTextAndEdges) {
    // An edge value matches on the previous level as well as the present one, here a change from 0
    // to 1.
    Value posedge = Value::ofNumber(1);
    posedge.prevLevel = 0;
    posedge.isEdge = true;
    Value rose = Value::ofNumber(1);
    rose.prevLevel = 0;
    Value steadyHigh = Value::ofNumber(1);
    steadyHigh.prevLevel = 1;

    EXPECT_TRUE(valuesEqual(Value::ofNumber(10), Value::ofText("10")));
    // The number prints as "1", which is not the text "1.0".
    EXPECT_FALSE(valuesEqual(Value::ofText("1.0"), Value::ofNumber(1.0)));
    EXPECT_FALSE(valuesEqual(Value::ofText("ABC"), Value::ofText("abc")));
    EXPECT_FALSE(valuesEqual(Value::ofNumber(NAN), Value::ofNumber(NAN)));
    EXPECT_TRUE(valuesEqual(rose, posedge));
    EXPECT_FALSE(valuesEqual(steadyHigh, posedge));
    EXPECT_FALSE(valuesEqual(Value::ofNumber(1), posedge));  // a plain number is no edge
}

TEST(IntegerView, NonFiniteAndOutOfRangeAreDefined) {
    constexpr auto i64max = std::numeric_limits<int64_t>::max();
    constexpr auto i64min = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(toInt64(NAN), 0);
    EXPECT_EQ(toInt64(INFINITY), i64max);
    EXPECT_EQ(toInt64(-INFINITY), i64min);
    EXPECT_EQ(toInt64(1e300), i64max);
    // Truncates towards zero; rounding down would give -4.
    EXPECT_EQ(toInt64(-3.9), -3);
    EXPECT_EQ(toInt32(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(toInt32(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(toInt32(NAN), 0);
    // In C++ this division overflows and is undefined, so intRem has to handle the divisor -1
    // itself.
    EXPECT_EQ(intRem(i64min, -1), 0);
    EXPECT_EQ(intRem(-7, 3), -1);
    EXPECT_EQ(shiftLeft(-1, 63), i64min);
    EXPECT_EQ(wrapIncrement(std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
}

// The remainder by multiplication agrees with the division for every
// divisor size, around the multiples of the divisor and at the ends of the
// 32-bit range.
TEST(RemainderByMagic, AgreesWithTheDivision) {
    const uint32_t divisors[] = {1, 2, 3, 5, 7, 10, 26, 255, 256, 1000, 65535, 65537, 1000003, 2147483647u, 4294967295u};
    uint32_t pseudo = 12345;
    for (uint32_t d : divisors) {
        const uint64_t magic = remainderMagic(d);
        // Unsigned arithmetic wraps for the largest divisors, for example d + 1 becomes 0 for
        // 4294967295. The results are still valid inputs.
        std::vector<uint32_t> xs = {0, 1, d - 1, d, d + 1, 2 * d - 1, 2 * d, 2147483647u, 2147483648u, 4294967295u};
        // The sequence runs on from one divisor to the next, so each gets different values, the
        // same in every run.
        for (int k = 0; k < 2000; ++k) xs.push_back(pseudo = pseudo * 1103515245u + 12345u);
        for (uint32_t x : xs) ASSERT_EQ(remainderByMagic(x, magic, d), x % d) << x << " % " << d;
    }
}

}  // namespace
}  // namespace velmo
