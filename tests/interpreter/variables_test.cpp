/*
 * Runs small scripts and compares what they print, or the error that stops them, to fix how names,
 * indices, ranges and pins read. Tables of expressions go through expectPrinted, as declarations
 * followed by pairs of an expression and its expected text. The other multi-step scripts fill a
 * ScriptRun through runScript, and the test then looks at its flags, error and log. Errors quote a
 * script line, so adding or removing a declaration line changes the expected text as well.
 */
#include <gtest/gtest.h>

#include "tests/interpreter/script_run.h"

namespace velmo::testing {
namespace {

// A fraction is cut off, not rounded: S[1.6] is S[1], "H". Two dots give first and last, a comma
// gives start and count, so S[4, 9] runs out after "LO". Brackets around a result make an empty
// one visible.
TEST(Variables, SubstringsAreOneBasedAndTruncate) {
    expectPrinted("STRING S = \"HELLO\"", {
        {"S[2..3]", "EL"}, {"S[4, 9]", "LO"}, {"S[0]", "H"}, {"\"[\" + S[9] + \"]\"", "[]"}, {"S[1.6]", "H"},
        {"S[3..2]", ""}, {"S[5]", "O"}, {"\"[\" + S[2, 0] + \"]\"", "[]"}, {"S[-1e300..1e300]", "HELLO"},
        {"S[2147483647, 2147483647]", ""}, {"S[\"2\"]", "H"},
    });
}

TEST(Variables, ArrayElementsRangesAndTheirErrors) {
    expectPrinted("INT A[4] = 7\nFLOAT R[-2..2]\nBOOL B[3]", {
        {"A[3]", "7"}, {"A[2.5]", "7"}, {"R[-2]", "0"}, {"A[-0.5]", "7"},
        {"A[4]", "line 5: index 4 outside A[0..3]"}, {"A[3.5]", "line 5: index 4 outside A[0..3]"},
        {"A[-1]", "line 5: index -1 outside A[0..3]"}, {"R[3]", "line 5: index 3 outside R[-2..2]"},
        // An index that names no element is shown as the script computed it.
        {"A[1e300]", "line 5: index 1e+300 outside A[0..3]"}, {"A[SQRT(-1)]", "line 5: index -nan outside A[0..3]"},
        {"R[-1e10]", "line 5: index -1e+10 outside R[-2..2]"}, {"B[0..SQRT(-1)]", "line 5: index -nan outside B[0..2]"},
        {"A[2147483647.4]", "line 5: index 2147483647 outside A[0..3]"},
        {"A[\"1\"]", "line 5: array index must be a number"},
        {"A", "line 5: array A used as a single value (give an index)"},
        {"A[0..1]", "line 5: array A used as a single value (give an index)"},
        {"A[0, 1]", "line 5: use [a..b] for a range of A"},
        {"B", "0"}, {"A[1 / 0]", "line 5: division by zero"},
    });
    expectPrinted("INT X = 3\nSTRING S", {{"X[0]", "line 4: X is not an array"}});
}

// Assignments reach their cells through a path of their own.
TEST(Variables, AnIndexThatNamesNoElementFailsAnAssignment) {
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"B[SQRT(-1)] = 1", "line 3: index -nan outside B[5..8]"},
        {"B[5..1e10] = 1", "line 3: index 1e+10 outside B[5..8]"},
        {"B[N] = 1", "line 3: index -nan outside B[5..8]"},
        {"S[N] = \"x\"", "line 3: index -nan outside S[0..1]"},
    };
    for (const auto& c : cases) {
        ScriptRun run;
        runScript(run, std::string("PIN P : INT B[5..8]\nFLOAT N = SQRT(-1) : STRING S[2]\n") + c.statement + "\n");
        ASSERT_TRUE(run.compiled) << run.error;
        EXPECT_FALSE(run.ok) << c.statement;
        EXPECT_EQ(run.error, c.error) << c.statement;
    }
}

TEST(Variables, BoolArraysReadAsBuses) {
    ScriptRun run;
    // B[60..69] holds elements 63 and 64 as bits 3 and 4, 8 + 16 = 24. The whole of B is 2^63 + 5,
    // since element 64 falls off the end.
    runScript(run, "PIN P\nBOOL B[0..69]\nB[0] = 1 : B[2] = 1 : B[63] = 1 : B[64] = 1\n"
                   "PRINT B[0..3]; \" \"; B[3..0]; \" \"; B[2..3]; \" \"; B[2]; \" \"; B[60..69]; \" \"; B\n");
    ASSERT_TRUE(run.ok) << run.error;
    // Element k of the range is bit k; bits past the 64th add nothing and
    // the 64 bits read as unsigned.
    EXPECT_EQ(run.log(), (std::vector<std::string>{"5 5 1 1 24 9.223372037e+18"}));
}

TEST(Variables, PinsReadTheirLevelsWithThePreviousLevel) {
    ScriptRun run;
    runScript(run,
              "PIN D[0..7], E\nBOOL LAST\n"
              "PRINT D; \" \"; D[7..0]; \" \"; D[2..3]; \" \"; D[1]; \" \"; E\n"
              "PRINT E = POSEDGE; E = NEGEDGE; D[0] = POSEDGE; D[0] = TT; D[2] = FF\n"
              // A plain assignment takes bit 0 only: the edge does not reach LAST.
              "LAST = E\nPRINT LAST; \" \"; LAST = POSEDGE\n",
              [](TestHost& host) {
                  for (int pin = 0; pin < 8; ++pin) host.setPin(pin, pin == 0 || pin == 3 ? 1 : 0);
                  // Settling comes before E moves, so D[0] reads high without an edge.
                  host.settlePins();
                  host.setPin(8, 0);
                  host.setPin(8, 1);  // E has just risen
                  host.setPin(2, -1);  // undefined reads as 0
              });
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.log(), (std::vector<std::string>{"9 9 2 0 1", "10011", "1 0"}));
}

TEST(Variables, SystemNamesIgnoreAnIndex) {
    expectPrinted("", {{"TRUE[5]", "1"}, {"PI", "3.141592654"}, {"EVTID", "-1"}, {"EI_UARTRX", "-17"}, {"SHI + WHI", "2"}});
}

}  // namespace
}  // namespace velmo::testing
