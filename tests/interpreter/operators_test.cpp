#include <gtest/gtest.h>

#include "tests/interpreter/script_run.h"

namespace velmo::testing {
namespace {

TEST(Operators, Arithmetic) {
    // Numbers print with ten significant digits, so 2 / 3 ends in 7 and 12345678901 loses its last
    // digit. Equality is exact on doubles, which makes 0.1 + 0.2 = 0.3 false.
    expectPrinted("", {
        {"7 / 2", "3.5"}, {"1 + 2 * 3", "7"}, {"8 - 3 - 2", "3"}, {"2 / 3", "0.6666666667"},
        {"1 / 0", "line 3: division by zero"}, {"-1 / -0", "line 3: division by zero"},
        {"12345678901 * 1", "1.23456789e+10"}, {"-(0)", "-0"}, {"0.1 + 0.2 = 0.3", "0"},
        {"1e308 * 10", "inf"}, {"-1e308 * 10", "-inf"},
    });
}

TEST(Operators, IntegerViewOfModShiftsAndBits) {
    // Operands are cut to 64-bit integers first: 7.9 acts as 7 and 0.5 as 0. A remainder takes the
    // sign of the left operand. Shifting right by 99 leaves only the sign, -1 or 0. Negative
    // infinity saturates to the lowest integer, whose remainder by -1 must be 0 although that
    // division overflows in C++.
    expectPrinted("", {
        {"7 % 2", "1"}, {"7.9 % 2", "1"}, {"-7 % 3", "-1"}, {"7 MOD -3", "1"},
        {"5 % 0.5", "line 3: division by zero"}, {"5 % 0", "line 3: division by zero"},
        {"1 << 64", "0"}, {"1 << -1", "0"}, {"1 << 63", "-9.223372037e+18"}, {"-1 << 63", "-9.223372037e+18"},
        {"-8 >> 1", "-4"}, {"-1 >> 99", "-1"}, {"5 >> 99", "0"}, {"5 >> -1", "0"},
        {"12 & 10", "8"}, {"12 | 10", "14"}, {"12 ^ 10", "6"}, {"~0", "-1"}, {"~5", "-6"},
        {"!5", "0"}, {"!0", "1"}, {"NOT 0", "1"},
        // Values beyond the 64-bit view saturate; NaN counts as 0.
        {"1e300 % 7", "0"}, {"(0/1e-400) | 0", "line 3: division by zero"},
        {"SQRT(-1) | 5", "5"}, {"SQRT(-1) % 3", "0"}, {"~SQRT(-1)", "-1"},
        {"(1e300 * 1e300) & 1", "1"}, {"(-1e300 * 1e300) % -1", "0"}, {"(-1e300*1e300) >> 63", "-1"},
        {"(-1e300 * 1e300) << 1", "0"},
    });
}

TEST(Operators, Comparisons) {
    // One string operand makes the comparison textual: 1.0 prints as "1" and so differs from
    // "1.0", and 10 sorts before "9".
    expectPrinted("", {
        {"1 < 2", "1"}, {"2 <= 2", "1"}, {"3 > 4", "0"}, {"4 >= 5", "0"},
        {"SQRT(-1) < 1", "0"}, {"SQRT(-1) >= SQRT(-1)", "0"}, {"SQRT(-1) = SQRT(-1)", "0"},
        {"SQRT(-1) != SQRT(-1)", "1"}, {"1 <> 1", "0"},
        {"10 = \"10\"", "1"}, {"1.0 = \"1.0\"", "0"}, {"\"ABC\" = \"abc\"", "0"},
        {"10 < \"9\"", "1"}, {"\"AB\" < \"ABC\"", "1"}, {"\"b\" > \"a\"", "1"}, {"CHR(200) > \"z\"", "1"},
        {"POSEDGE = FT", "1"}, {"POSEDGE = 1", "0"}, {"TT != TF", "1"},
    });
}

TEST(Operators, StringsJoinButDoNotCompute) {
    expectPrinted("STRING S = \"V=\"", {
        {"S + 3.3", "V=3.3"}, {"1 + \"2\"", "12"}, {"\"A\" + 2 / 3", "A0.6666666667"},
        {"\"A\" - 1", "line 3: operator - cannot be used on strings"},
        {"\"A\" * \"B\"", "line 3: operator * cannot be used on strings"},
        {"-\"A\"", "line 3: operator - cannot be used on a string"},
        {"NOT \"A\"", "line 3: operator ! cannot be used on a string"},
        {"~S", "line 3: operator ~ cannot be used on a string"},
    });
}

// A string on the left is accepted while it decides the result, as in "A" || 1 / 0. Once the right
// side is needed, a string on either side is an error. NaN counts as true and -0 as false.
TEST(Operators, LogicShortCircuits) {
    // The right operand is not evaluated when the left decides: 1 / 0 would fail.
    expectPrinted("", {
        {"\"\" && 1 / 0", "0"}, {"\"A\" || 1 / 0", "1"}, {"0 AND 1 / 0", "0"}, {"2 OR 1 / 0", "1"},
        {"1 && 5", "1"}, {"1 && 0", "0"}, {"0 || SQRT(-1)", "1"}, {"-0 && 1", "0"},
        {"\"A\" && 1", "line 3: operator && cannot be used on strings"},
        {"0 || \"A\"", "line 3: operator || cannot be used on strings"},
    });
}

}  // namespace
}  // namespace velmo::testing
