// Coverage counts each line exactly as often as it ran, whatever way the
// run took through it. Each script counts its own lines: a line
// `Nk = Nk + 1` must show as often as Nk says it ran.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/scheduler/timeline_cases.h"
#include "tests/support/cells.h"
#include "tests/support/engine_internals.h"

namespace velmo::testing {
namespace {

struct CoverageCase {
    const char* name;
    const char* script;
    std::vector<Step> steps;
    const char* error;   // the run error the script ends with, or ""
};
void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class Coverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, CountsEachLineAsOftenAsItRan) {
    const CoverageCase& c = GetParam();
    Timeline tl(c.script);
    ASSERT_TRUE(tl.compiled()) << tl.error();
    tl.engine.countCoverage();
    tl.play(c.steps);
    EXPECT_EQ(tl.error(), c.error);
    std::map<int32_t, uint64_t> hits;
    for (const LineHits& line : tl.engine.coverage().lines) hits[line.line] = line.hits;
    std::istringstream text(c.script);
    int counted = 0;
    std::string line;
    for (int32_t number = 1; std::getline(text, line); ++number) {
        // "  Nk = Nk + 1"
        std::istringstream words(line);
        std::string name, equals, again, plus, one, more;
        if (!(words >> name >> equals >> again >> plus >> one) || (words >> more) || name[0] != 'N' ||
            equals != "=" || again != name || plus != "+" || one != "1")
            continue;
        ++counted;
        SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
        ASSERT_EQ(hits.count(number), 1u);
        EXPECT_EQ(hits[number], static_cast<uint64_t>(cellNamed(runtimeOf(tl.engine), name).number));
    }
    EXPECT_GT(counted, 0);
}

const std::vector<Step> kEdges = {{1e-6, {{"CLK", 1}}}, {2e-6, {{"CLK", 0}}}, {3e-6, {{"CLK", 1}}},
                                  {4e-6, {{"CLK", 0}}}, {5e-6, {{"CLK", 1}}}, {6e-6, {{"CLK", 0}}}};

const CoverageCase kCases[] = {
    {"NestedLoopsAndBranches",
     "PIN CLK\nINT I, J, N1, N2, N3, N4, N5, N6\n"
     "ON EVENT EI_INPUT\n"
     "  FOR I = 1 TO 3\n"
     "    N1 = N1 + 1\n"
     "    FOR J = I TO 4\n"
     "      N2 = N2 + 1\n"
     "      IF J = 2 THEN\n"
     "        N3 = N3 + 1\n"
     "      ELIF J = 3 THEN\n"
     "        N4 = N4 + 1\n"
     "      ELSE\n"
     "        N5 = N5 + 1\n"
     "      ENDIF\n"
     "    NEXT J\n"
     "  NEXT I\n"
     "  N6 = N6 + 1\n"
     "ENDON\n",
     kEdges, ""},
    {"WhileBreakContinueRepeat",
     "PIN CLK\nINT I, N1, N2, N3, N4, N5\n"
     "ON EVENT EI_INPUT\n"
     "  I = 0\n"
     "  WHILE I < 10\n"
     "    I = I + 1\n"
     "    IF I MOD 3 = 0 THEN CONTINUE\n"
     "    N1 = N1 + 1\n"
     "    IF I > 7 THEN BREAK\n"
     "    N2 = N2 + 1\n"
     "  WEND\n"
     "  REPEAT\n"
     "    N3 = N3 + 1\n"
     "    I = I - 2\n"
     "  UNTIL I < 0\n"
     "  N4 = N4 + 1\n"
     "ENDON\n"
     "N5 = N5 + 1\n",
     kEdges, ""},
    {"GotoSwitchAndWait",
     "PIN CLK\nINT K, N1, N2, N3, N4, N5, N6, N7\n"
     "ON EVENT EI_INPUT\n"
     "  K = K + 1\n"
     "  SWITCH K MOD 3\n"
     "  CASE 0:\n"
     "    N1 = N1 + 1\n"
     "  CASE 1:\n"
     "    N2 = N2 + 1\n"
     "    BREAK\n"
     "  DEFAULT:\n"
     "    N3 = N3 + 1\n"
     "  ENDSW\n"
     "  IF K = 2 THEN GOTO LATER\n"
     "  N4 = N4 + 1\n"
     "  WAIT\n"
     "  N5 = N5 + 1\n"
     "LATER:\n"
     "  N6 = N6 + 1\n"
     "ENDON\n"
     "N7 = N7 + 1\n",
     kEdges, ""},
    // A remainder of a number past 32 bits leaves its quick form for the
    // statement's general one mid-block; the block still runs on.
    {"AStatementLeftForItsGeneralForm",
     "PIN CLK\nINT N1, N2, N3\nFLOAT X, BIG = 5e9\n"
     "ON EVENT EI_INPUT\n"
     "  N1 = N1 + 1\n"
     "  X = BIG MOD 7\n"
     "  N2 = N2 + 1\n"
     "  X = X + 1\n"
     "  N3 = N3 + 1\n"
     "ENDON\n",
     kEdges, ""},
    // The run that fails stops mid-block: what follows never ran.
    {"ARunErrorMidBlock",
     "PIN CLK\nINT N1, N2, K\nFLOAT Y\n"
     "ON EVENT EI_INPUT\n"
     "  K = K + 1\n"
     "  N1 = N1 + 1\n"
     "  Y = 10 / (3 - K)\n"
     "  N2 = N2 + 1\n"
     "ENDON\n",
     kEdges, "line 7: division by zero"},
    // Past the statement limit the loop counts each statement, and the
    // run stops where the limit falls.
    {"ARunStoppedAtTheStatementLimit",
     "PIN CLK\nINT N1, N2, N3\n"
     "ON EVENT EI_INPUT\n"
     "  N1 = N1 + 1\n"
     "  WHILE 1\n"
     "    N2 = N2 + 1\n"
     "    N3 = N3 + 1\n"
     "  WEND\n"
     "ENDON\n",
     kEdges, "line 7: script ran too long without WAIT / SLEEP (endless loop?)"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, Coverage, ::testing::ValuesIn(kCases), CaseName());

// Without countCoverage the runs keep no counts at all.
TEST(CoverageOff, ARunWithoutItCountsNothing) {
    Timeline tl("PIN CLK\nINT N\nON EVENT EI_INPUT\n  N = N + 1\nENDON\n");
    ASSERT_TRUE(tl.play(kEdges)) << tl.error();
    EXPECT_TRUE(runtimeOf(tl.engine).coverage.entered.empty());
    EXPECT_TRUE(tl.engine.coverage().lines.empty());
}

}  // namespace
}  // namespace velmo::testing
