// The boot: part properties and default values become the variables' start
// values, in declaration order, before EI_BOOT runs.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/timeline.h"

namespace velmo::testing {
namespace {

struct PropertyCase {
    std::optional<std::string> text;   // the part's GAIN property; none: absent
    // Both outcomes share this field: the test compares it with the log if the boot succeeds and
    // with the error if it fails.
    const char* printed;               // what ON BOOT prints, or the boot error
};

class GainProperty : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(GainProperty, BecomesTheStartValue) {
    const PropertyCase& c = GetParam();
    std::map<std::string, std::string> properties;
    if (c.text) properties["GAIN"] = *c.text;
    Timeline tl("PIN P\nNPROP GAIN = 7\nON BOOT\n PRINT GAIN\nENDON\n", properties);
    ASSERT_TRUE(tl.compiled()) << tl.error();
    // A wrong outcome cannot pass: a bad text that boots prints a number instead of the message,
    // and a good one that fails reports an error instead of the number.
    if (tl.boot()) {
        EXPECT_EQ(tl.log(), Lines({std::string("0 ") + c.printed}));
    } else {
        EXPECT_EQ(tl.error(), c.printed);
        EXPECT_TRUE(tl.log().empty()) << "EI_BOOT must not run after a bad property";
    }
}

// An absent property, an empty one and the exact placeholder <GAIN> all leave the default 7. With
// a blank in front, the placeholder is ordinary text and fails as a number.
const PropertyCase kProperties[] = {
    {std::nullopt, "7"},
    {"", "7"},
    {"<GAIN>", "7"},
    {"4k7", "property GAIN has a bad value '4k7'"},
    {" -2.2k\t", "-2200"},
    {"+5", "5"},
    {"10ms", "0.01"},
    {"0x1F", "31"},
    {"   ", "property GAIN has a bad value '   '"},
    {"-", "property GAIN has a bad value '-'"},
    {"--5", "property GAIN has a bad value '--5'"},
    {"10kHz", "property GAIN has a bad value '10kHz'"},
    {"1 k", "property GAIN has a bad value '1 k'"},
    {" <GAIN>", "property GAIN has a bad value ' <GAIN>'"},
};
INSTANTIATE_TEST_SUITE_P(Texts, GainProperty, ::testing::ValuesIn(kProperties));

TEST(Boot, IntPropertiesTruncateAndAliasesNameThePartProperty) {
    Timeline tl("PIN P\n"
                "ALIAS G=Gain\n"
                "NPROP G = 1\n"
                "IPROP N = 3, M = 4\n"
                "ON BOOT\n PRINT G, N, M\nENDON\n",
                {{"Gain", "2.5"}, {"N", "-2.7"}});
    ASSERT_TRUE(tl.boot()) << tl.error();
    // N drops the fraction of -2.7 towards zero, giving -2 and not -3. M has no property and keeps
    // 4.
    EXPECT_EQ(tl.log(), Lines({"0 2.5 -2 4"}));

    Timeline bad("PIN P\nALIAS G=Gain\nNPROP G = 1\n", {{"Gain", "x"}});
    EXPECT_FALSE(bad.boot());
    // The message uses the part's own name, Gain, not the script's alias G.
    EXPECT_EQ(bad.error(), "property Gain has a bad value 'x'");
}

TEST(Boot, DefaultsAreAssignedInDeclarationOrderLikeAssignments) {
    Timeline tl("PIN OUT = 1\n"
                "INT A = 2, B = A * 10\n"
                "BOOL FLAG = 2\n"
                "INT ARR[3] = 5\n"
                "ON BOOT\n PRINT A, B, FLAG, ARR[0] + ARR[2]\nENDON\n");
    ASSERT_TRUE(tl.boot()) << tl.error();
    // B is 20 only because A was set before it. The BOOL given 2 ends up as 0, and the array
    // default fills every cell, so ARR[0] + ARR[2] is 10.
    EXPECT_EQ(tl.log(), Lines({"0 2 20 0 10"}));
    EXPECT_EQ(tl.drives(), Lines({"0 OUT=6"}));
}

TEST(Boot, AFailingDefaultStopsTheBootWithItsLine) {
    Timeline tl("PIN OUT = 1\n"
                "STRING S = \"x\"\n"
                "INT A = S\n"
                "ON BOOT\n PRINT \"booted\"\nENDON\n");
    EXPECT_FALSE(tl.boot());
    // The number is the script line of the failing declaration: PIN is on the first, STRING on the
    // second and INT A on the third.
    EXPECT_EQ(tl.error(), "line 3: cannot assign a string to A");
    EXPECT_TRUE(tl.log().empty());
    // The pin's default comes before the failing one, yet a failed boot must not drive it.
    EXPECT_TRUE(tl.drives().empty());
}

}  // namespace
}  // namespace velmo::testing
