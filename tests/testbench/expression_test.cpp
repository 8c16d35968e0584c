// SPICE's expressions as a bench reads them in .param lines and braces:
// each case's value is ngspice's own, and where ngspice is installed the
// test asks it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/temp_files.h"
#include "testbench/file/expression.h"

namespace velmo::testing {
namespace {

// Checks the expression evaluator against one table of expressions and values, and separately
// against a list of malformed inputs with their exact messages. Both tests of the table go through
// evaluateExpressionFor, which resolves names from the parameters below. The first compares each
// result with the value written in the table; the last writes the table into a deck, runs ngspice
// on it and compares the printed node voltages with the evaluator's results. That deck repeats
// these parameters by hand, so a change here must be made there too.
const std::map<std::string, double> kParameters = {{"r1", 1000}, {"tpd", 5e-9}, {"vdd", 3.3}};

// The map search is case-sensitive and its keys are lower case, so table rows such as "2 * R1"
// pass only if the evaluator hands names over in lower case. Returning false is what marks a name
// as unknown, as r2 is in the mistakes below.
bool evaluateExpressionFor(const std::string& text, double& value, std::string& error) {
    return testbench::evaluateExpression(
        text,
        [](const std::string& name, double& v) {
            const auto found = kParameters.find(name);
            if (found == kParameters.end()) return false;
            v = found->second;
            return true;
        },
        value, error);
}

// One row serves both the fixed comparison and the ngspice deck, so its text must be something
// ngspice accepts between braces.
struct Case {
    const char* text;
    double value;
};

// ngspice 39's results for each (see NgspiceAgrees below).
const Case kCases[] = {
    {"-2^2", -4},              // ^ binds tighter than unary minus
    {"2^3^2", 64},             // and is read left to right
    {"-3 ** 2", -9},
    {"2^-1", 0.5},
    {"7 % 3", 1},
    {"1 ? 2 : 3", 2},
    {"0 ? 2 : 1 ? 4 : 5", 4},
    {"2 > 1 && 3 < 2", 0},
    {"2 > 1 || 3 < 2", 1},
    {"5 == 5", 1},
    {"5 != 5", 0},
    {"2 <= 2", 1},
    {"!0", 1},
    {"2*-3", -6},
    {"1 + 2 * 3 - 4 / 2", 5},
    {"(1 + 2) * 3", 9},
    {"max(1, 5) + min(2, 3) + floor(2.7) + ceil(2.1)", 12},
    {"log(10) + log10(100)", 4.302585092994046},
    {"1k + 2meg/1e6", 1002},
    {"10uF * 2", 2e-05},
    {"2.5MEG", 2.5e6},
    {"pow(2, 0.5)", 1.4142135623730951},
    {"atan(1) * 4", 3.141592653589793},
    {"sqrt(abs(-16)) + exp(0)", 5},
    {"sin(0) + cos(0) + tan(0)", 1},
    {"2 * R1", 2000},
    {"Vdd / 2", 1.65},
    {"TPD * 4", 2e-08},
};

TEST(Expressions, ReadAsNgspiceReadsThem) {
    for (const Case& c : kCases) {
        double v = 0;
        std::string error;
        ASSERT_TRUE(evaluateExpressionFor(c.text, v, error)) << c.text << ": " << error;
        // The tolerance scales with the expected value, so a row that expects 0, such as "5 != 5",
        // must give exactly 0.
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12) << c.text;
    }
}

TEST(Expressions, MistakesSayWhatAndWhere) {
    // Columns count from 1, and a mistake at the end points one past the last character: "1 +" has
    // three characters and reports column 4. A result that is not finite belongs to the whole
    // expression and has no column.
    const std::pair<const char*, const char*> cases[] = {
        {"2 * r2", "unknown parameter 'r2' (column 5)"},
        {"sqr(4)", "unknown function sqr() (column 1)"},
        {"max(1)", "max() takes 2 arguments (column 6)"},
        {"abs(1, 2)", "abs() takes 1 argument; ')' expected (column 6)"},
        {"(1 + 2", "')' expected (column 7)"},
        {"1 +", "the expression ends where a value should follow (column 4)"},
        {"1 ? 2", "':' expected after the '?' branch (column 6)"},
        {"1 2", "'2' where the expression should end (column 3)"},
        {"3 $ 4", "'$' where the expression should end (column 3)"},
        {"1/0", "the expression is not a finite number"},
        {"log(-1)", "the expression is not a finite number"},
        {"2M", "'2M': a capital M is milli in SPICE but mega in scripts; write m or MEG (column 1)"},
        {"", "the expression ends where a value should follow (column 1)"},
    };
    for (const auto& [text, message] : cases) {
        double v = 0;
        std::string error;
        EXPECT_FALSE(evaluateExpressionFor(text, v, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
    // Nesting is bounded, so a hostile line cannot exhaust the stack.
    double v = 0;
    std::string error;
    EXPECT_FALSE(evaluateExpressionFor(std::string(100000, '(') + "1" + std::string(100000, ')'), v, error));
    EXPECT_EQ(error, "the expression is nested too deeply (column 101)");
    EXPECT_FALSE(evaluateExpressionFor(std::string(100000, '-') + "1", v, error));
    EXPECT_EQ(error, "the expression is nested too deeply (column 200)");
}

// The same expressions through ngspice: each a voltage source's value,
// printed by its operating point.
TEST(Expressions, NgspiceAgrees) {
#ifndef VELMO_NGSPICE
    GTEST_SKIP() << "ngspice was not found when this was built (VELMO_REQUIRE_PEERS=ON makes that an error)";
#else
    const std::string deck = ownTempPath("expressions.cir");
    const RemovedOnSuccess files{deck};
    {
        // The inner block closes the stream, so the whole deck is on disk before ngspice opens it.
        std::ofstream out(deck);
        out << "expressions\n.param r1=1000 tpd=5n vdd=3.3\n";
        int n = 0;
        for (const Case& c : kCases) {
            ++n;
            // The first row becomes "V1 n1 0 {-2^2}" with a 1 ohm load, so v(n1) reads -4.
            // Numbering starts at 1 here, in the print loop and in the final comparison, and the
            // three must agree.
            out << "V" << n << " n" << n << " 0 {" << c.text << "}\nR" << n << " n" << n << " 0 1\n";
        }
        out << ".control\nop\n";
        for (int k = 1; k <= n; ++k) out << "print v(n" << k << ")\n";
        out << ".endc\n.end\n";
    }
    const std::string command = std::string(VELMO_NGSPICE) + " -b " + deck + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<int, double> printed;
    char line[512];
    // Reading to the end also takes in banners and warnings; only lines of the form "v(n3) = 64"
    // are kept, filed by node number.
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        int k = 0;
        double v = 0;
        if (std::sscanf(line, "v(n%d) = %lf", &k, &v) == 2) printed[k] = v;
    }
    pclose(pipe);
    // This must come before the comparison: printed[n] would insert 0 for a missing value, and
    // rows that expect 0 would then pass unnoticed.
    ASSERT_EQ(printed.size(), std::size(kCases)) << "ngspice printed " << printed.size() << " values";
    int n = 0;
    for (const Case& c : kCases) {
        double ours = 0;
        std::string error;
        ASSERT_TRUE(evaluateExpressionFor(c.text, ours, error)) << error;
        // ngspice prints seven significant digits.
        ++n;
        // For 4.302585092994046 a printed 4.302585 is off by about 9e-8, well inside the 4.3e-6
        // allowed. The added 1e-15 leaves some room where the result is 0.
        EXPECT_NEAR(printed[n], ours, std::fabs(ours) * 1e-6 + 1e-15) << c.text;
    }
#endif
}

}  // namespace
}  // namespace velmo::testing
