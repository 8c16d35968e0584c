/*
 * Checks how number text becomes a double, in two layers. parseNumber scans the longest number at
 * the start of a text and returns its length, so a caller can go on behind it; 0 means there is
 * none. parsePropertyNumber accepts a text only as a whole, under a rule that says whether blanks
 * and a sign may surround the number. The tables fix both the accepted length and the value,
 * because a wrong length would shift everything a caller reads next.
 */
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "program/number.h"

namespace velmo {
namespace {

struct NumberCase {
    const char* text;
    // Characters consumed, counting any suffix and unit; what follows them is left to the caller.
    size_t length;  // 0: not a number
    double value;
};

class NumberLiteral : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberLiteral, ScansLengthAndValue) {
    const NumberCase& c = GetParam();
    // A value no case expects, so the check below can tell an untouched output from a written one.
    double value = -12345;
    EXPECT_EQ(parseNumber(c.text, value), c.length) << c.text;
    if (c.length == 0) {
        EXPECT_EQ(value, -12345) << c.text << ": value written although not a number";
    } else {
        // Compares within a few units in the last place, since scaling by a suffix may round.
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

// An incomplete part is given back, not treated as an error: "2e+" is 2 with length 1, and "0xg"
// is the 0 before the x. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it rounds to
// 2^53.
INSTANTIATE_TEST_SUITE_P(Forms, NumberLiteral, testing::Values(
    NumberCase{"10", 2, 10}, NumberCase{".5", 2, 0.5}, NumberCase{"5.", 2, 5}, NumberCase{"1.25", 4, 1.25},
    NumberCase{".", 0, 0}, NumberCase{".e3", 0, 0}, NumberCase{"x1", 0, 0}, NumberCase{"", 0, 0},
    NumberCase{"1..5", 1, 1}, NumberCase{"1e3", 3, 1000}, NumberCase{"1E-3", 4, 0.001},
    NumberCase{"2e", 1, 2}, NumberCase{"2e+", 1, 2}, NumberCase{"2.5e+2x", 6, 250},
    NumberCase{"0x1F", 4, 31}, NumberCase{"0Xff", 4, 255}, NumberCase{"0xg", 1, 0}, NumberCase{"0x1Fk", 4, 31},
    NumberCase{"0b101", 5, 5}, NumberCase{"0B1", 3, 1}, NumberCase{"0b2", 1, 0}, NumberCase{"0b1k", 3, 1},
    // Whole numbers on both sides of 15 digits, and leading zeros.
    NumberCase{"999999999999999", 15, 999999999999999.0}, NumberCase{"9007199254740993", 16, 9007199254740992.0},
    NumberCase{"0000000000000000000001", 22, 1},
    NumberCase{"123456789012345678901234567890", 30, 1.2345678901234568e29}));

// A suffix counts only if no letter, digit or underscore follows, apart from one unit s: "10ms" is
// 0.01 with length 4, while "4k7" and "10kHz" stop before the k. Case matters, as 3M is 3e6 but 3m
// is 0.003, and MEG must be all upper or all lower case.
INSTANTIATE_TEST_SUITE_P(Suffixes, NumberLiteral, testing::Values(
    NumberCase{"4k7", 1, 4}, NumberCase{"2.2k", 4, 2200}, NumberCase{"2.2K", 4, 2200},
    NumberCase{"100n", 4, 1e-7}, NumberCase{"47p", 3, 4.7e-11}, NumberCase{"1f", 2, 1e-15},
    NumberCase{"3u", 2, 3e-6}, NumberCase{"2T", 2, 2e12}, NumberCase{"2G", 2, 2e9},
    NumberCase{"3MEG", 4, 3e6}, NumberCase{"3meg", 4, 3e6}, NumberCase{"3M", 2, 3e6}, NumberCase{"3m", 2, 0.003},
    NumberCase{"1Meg", 1, 1}, NumberCase{"10ms", 4, 0.01}, NumberCase{"5us", 3, 5e-6},
    NumberCase{"2MEGs", 5, 2e6}, NumberCase{"2s", 2, 2}, NumberCase{"2S", 2, 2}, NumberCase{"2ss", 1, 2},
    NumberCase{"10k_", 2, 10}, NumberCase{"10kHz", 2, 10}, NumberCase{"10k)", 3, 10000},
    NumberCase{"1g", 1, 1}, NumberCase{"1t", 1, 1}, NumberCase{"1U", 1, 1}, NumberCase{"1P", 1, 1},
    NumberCase{"1e3k", 4, 1e6}));

TEST(NumberLiteral, ValuesBeyondADoubleGoToInfinityOrZero) {
    double value = 0;
    EXPECT_EQ(parseNumber("1e999", value), 5u);
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
    // The value is still infinity from the call before, so reading 0 proves that it was written.
    EXPECT_EQ(parseNumber("1e-999", value), 6u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(parseNumber("0.0001e-330", value), 11u);
    EXPECT_EQ(value, 0);
    // The exponent has 20 digits, more than a 64-bit integer holds. It must not wrap round to a
    // small or negative one, and all its digits still count towards the length.
    EXPECT_EQ(parseNumber("1e99999999999999999999", value), 22u);
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
}

TEST(NumberLiteral, OverlongHexadecimalSaturatesAndBinaryKeepsLowBits) {
    double value = 0;
    // Eighteen F digits are 72 bits, so the value stops at the largest 64-bit integer. The literal
    // rounds to 2^64 as a double.
    EXPECT_EQ(parseNumber("0xFFFFFFFFFFFFFFFFFF", value), 20u);
    EXPECT_EQ(value, 18446744073709551615.0);
    // 65 ones: the top bit falls off the 64-bit accumulator.
    const std::string ones = "0b" + std::string(65, '1');
    EXPECT_EQ(parseNumber(ones.c_str(), value), 67u);
    EXPECT_EQ(value, 18446744073709551615.0);
    // The leading one is shifted out and only the last digit remains.
    EXPECT_EQ(parseNumber("0b10000000000000000000000000000000000000000000000000000000000000001", value), 67u);
    EXPECT_EQ(value, 1);
}

// The three numeric part properties read their text by the rules of one
// table: property variables allow blanks around a signed number, ROUT
// neither blanks nor a sign, ACMAG a sign but no blanks.
TEST(PropertyNumber, EachPropertyReadsByItsRule) {
    struct Case {
        const char* text;
        const char* variable;   // the value read, or "bad"
        const char* rout;
        const char* acmag;
    };
    // parseNumber alone would read "10kHz" as 10; here the unread rest makes the text bad. Blanks
    // are allowed only around the whole number, so "- 5" and "1 k" fail under every rule.
    const Case cases[] = {
        {"10", "10", "10", "10"},
        {"2.2k", "2200", "2200", "2200"},
        {"-2.2k", "-2200", "bad", "-2200"},
        {"+10", "10", "bad", "10"},
        {" -2.2k\t", "-2200", "bad", "bad"},
        {"1k ", "1000", "bad", "bad"},
        {"   ", "bad", "bad", "bad"},
        {"", "bad", "bad", "bad"},
        {"-", "bad", "bad", "bad"},
        {"--5", "bad", "bad", "bad"},
        {"- 5", "bad", "bad", "bad"},
        {"1 k", "bad", "bad", "bad"},
        {"10kHz", "bad", "bad", "bad"},
        {"0x10", "16", "16", "16"},
    };
    // Returns text so that a refusal and a value fit in the same table column.
    const auto read = [](const char* text, PropertyNumberRule rule) -> std::string {
        double value = 0;
        if (!parsePropertyNumber(text, rule, value)) return "bad";
        std::ostringstream out;
        out << value;
        return out.str();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.text, kPropertyVariable), c.variable) << '"' << c.text << '"';
        EXPECT_EQ(read(c.text, kRoutProperty), c.rout) << '"' << c.text << '"';
        EXPECT_EQ(read(c.text, kAcmagProperty), c.acmag) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace velmo
