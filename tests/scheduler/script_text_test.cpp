// The public door to the script language's numbers: each kind of numeric
// property is read by its own rule, and a host reads times as the library
// does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "velmo/script_text.h"

namespace velmo::testing {
namespace {

TEST(ScriptText, EachPropertyKindHasItsOwnRule) {
    const struct {
        const char* text;
        PropertyNumber kind;
        bool read;
        double value;
    } cases[] = {
        {" -2.2k\t", PropertyNumber::Variable, true, -2200},
        {"-", PropertyNumber::Variable, false, 0},
        {"10 x", PropertyNumber::Variable, false, 0},
        {"50", PropertyNumber::Rout, true, 50},
        {"-50", PropertyNumber::Rout, false, 0},
        {" 50", PropertyNumber::Rout, false, 0},
        {"-1m", PropertyNumber::Acmag, true, -1e-3},
        {"1 ", PropertyNumber::Acmag, false, 0},
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(readPropertyNumber(c.text, c.kind, value), c.read) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(ScriptText, NumbersAndTimesReadAndPrintAsTheScriptDoes) {
    double value = 0;
    EXPECT_EQ(readScriptNumber("2.5us)", value), 5u);
    EXPECT_DOUBLE_EQ(value, 2.5e-6);
    EXPECT_EQ(readScriptNumber("x", value), 0u);
    EXPECT_EQ(scriptNumberText(2.0 / 3), "0.6666666667");
    EXPECT_EQ(logSafeText(std::string("a\nb\0c", 5)), "a\\x0ab\\x00c");
    EXPECT_EQ(saturatedInt64(-2.9), -2);
    EXPECT_EQ(saturatedInt64(std::nan("")), 0);
    EXPECT_EQ(saturatedInt64(1e300), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace velmo::testing
