// Whatever a script does, one event ends within a bounded amount of work
// and the state it builds up stays bounded: bulk work counts toward the
// statement limit, and strings, the UART's transmit queue and the pending
// callbacks have limits that end the run with a message.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/runtime.h"
#include "tests/support/cells.h"
#include "tests/scheduler/timeline_cases.h"
#include "tests/support/engine_internals.h"

namespace velmo::testing {
namespace {

double variable(Timeline& tl, const char* name) {
    return cellNamed(runtimeOf(tl.engine), name).number;
}

struct BoundCase {
    const char* name;
    const char* script;   // counts its rounds in N
    std::vector<Step> steps;
    const char* error;
    double maxRounds;     // N may not pass this
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class Bound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(Bound, EndsTheRunWithItsMessage) {
    const BoundCase& c = GetParam();
    Timeline tl(c.script);
    ASSERT_TRUE(tl.compiled()) << tl.error();
    EXPECT_FALSE(tl.play(c.steps));
    EXPECT_EQ(tl.error(), c.error);
    EXPECT_LE(variable(tl, "N"), c.maxRounds);
}

// 2,000,000 statements, at 64 cells or characters a statement.
const BoundCase kBounds[] = {
    {"ArrayCopyCountsItsCells",
     "PIN P : INT N\nFLOAT A[65536], B[65536]\nWHILE 1\n A = B\n N = N + 1\nWEND\n",
     {},
     "line 4: script ran too long without WAIT / SLEEP (endless loop?)",
     2000000.0 / 1024},
    {"ArrayFillCountsItsCells",
     "PIN P : INT N\nINT A[65536]\nWHILE 1\n A = N\n N = N + 1\nWEND\n",
     {},
     "line 4: script ran too long without WAIT / SLEEP (endless loop?)",
     2000000.0 / 1024},
    {"StringCopyCountsItsCharacters",
     "PIN P : INT N\nSTRING S, T\nWHILE LEN(S) < 500000 : S = S + \"0123456789\" : WEND\n"
     "WHILE 1\n T = S\n N = N + 1\nWEND\n",
     {},
     "line 5: script ran too long without WAIT / SLEEP (endless loop?)",
     2000000.0 * 64 / 500000},
    {"StringComparisonCountsItsCharacters",
     "PIN P : INT N\nSTRING S, T\nWHILE LEN(S) < 500000 : S = S + \"0123456789\" : WEND\nT = S\n"
     "WHILE S = T\n N = N + 1\nWEND\n",
     {},
     "line 5: script ran too long without WAIT / SLEEP (endless loop?)",
     2000000.0 * 64 / 1000000},
    {"WorkInsideANumericStatementCountsToo",
     "PIN P : INT N\nSTRING S\nINT A[2]\nWHILE LEN(S) < 500000 : S = S + \"0123456789\" : WEND\n"
     "WHILE 1\n A[LEN(S + S) - LEN(S + S)] = 1\n N = N + 1\nWEND\n",
     {},
     "line 6: script ran too long without WAIT / SLEEP (endless loop?)",
     2000000.0 * 64 / 2000000},
    {"StringsStopAtOneMebibyte",
     "PIN P : INT N\nSTRING S = \"x\"\nWHILE 1\n S = S + S\n N = N + 1\nWEND\n",
     {},
     "line 4: string longer than 1048576 characters",
     20},
    {"JoinedStringsStopThere",
     "PIN P : INT N\nSTRING S = \"x\", T\nWHILE 1\n T = S + S\n S = T\n N = N + 1\nWEND\n",
     {},
     "line 4: string longer than 1048576 characters",
     20},
    {"AnOpenPrintLineStopsThere",
     "PIN P : INT N\nSTRING S = \"0123456789\"\nWHILE LEN(S) < 100000 : S = S + S : WEND\n"
     "ON TIMER AFTER 1m\n PRINT S;\n N = N + 1\nENDON\n",
     {{1}},
     "line 5: PRINT line longer than 1048576 characters",
     1048576.0 / 100000},
    {"SendStopsAtTheTransmitQueue",
     "PIN TX, RX : INT N\nUART TX, RX BAUD 9600\nWHILE 1\n SEND \"0123456789012345678901234567890123456789\"\n"
     " N = N + 1\nWEND\n",
     {},
     "line 4: UART transmit queue full (4096 characters wait to be sent)",
     4096.0 / 40},
    {"ACallbackInTheBodyDoublesUntilTheLimit",
     "PIN P : INT N\nCALLBACK 5 AFTER 1m EVERY 2m\nN = N + 1\n",
     {{1}},
     "line 2: too many callbacks pending (65536 timer events and delayed pin drives)",
     140000},
    {"DelayedDrivesAreCallbacksToo",
     "PIN P : INT N\nWHILE 1\n P = N AFTER 1\n N = N + 1\nWEND\n",
     {},
     "line 3: too many callbacks pending (65536 timer events and delayed pin drives)",
     65536},
    // The limit counts the callbacks a run asks for beside its delayed
    // drives, also those it asks for after many drives: 5000 timers leave
    // room for 60536 drives.
    {"TimersOfTheSameRunCountBesideItsDelayedDrives",
     "PIN P : INT N, K\nWHILE N < 60000\n P = N AFTER 1\n N = N + 1\nWEND\n"
     "FOR K = 1 TO 5000\n CALLBACK K AFTER 1\nNEXT\nWHILE 1\n P = N AFTER 1\n N = N + 1\nWEND\n",
     {},
     "line 10: too many callbacks pending (65536 timer events and delayed pin drives)",
     60536},
    {"TimerAfterZeroIsRefused",
     "PIN P : INT N\nON TIMER AFTER 0\n N = N + 1\nENDON\n",
     {},
     "line 2: TIMER AFTER delay must be positive",
     0},
};
INSTANTIATE_TEST_SUITE_P(Events, Bound, ::testing::ValuesIn(kBounds), CaseName());

// A wide PIN array written over and over in one run: the run's drive list
// holds each pin once, and the flush drives each pin once.
TEST(PendingDrives, StayWithinThePinsWrittenInARun) {
    Timeline tl("PIN D[65536] : INT N\nON BOOT\n FOR N = 1 TO 200\n  D = N\n NEXT\nENDON\n");
    ASSERT_TRUE(tl.compiled()) << tl.error();
    ASSERT_TRUE(tl.boot()) << tl.error();
    EXPECT_EQ(tl.host.drives.size(), 65536u);
    EXPECT_LE(partOf(tl.engine).runDrives().capacity(), 4u * 65536);
}

// A TIMER below the simulator's picosecond repeats every picosecond.
TEST(TimerDelay, BelowAPicosecondIsOnePicosecond) {
    Timeline tl("PIN P : INT N\nON TIMER AFTER 0.1p\n N = N + 1\nENDON\n");
    ASSERT_TRUE(tl.compiled()) << tl.error();
    ASSERT_TRUE(tl.boot()) << tl.error();
    ASSERT_TRUE(tl.runUntil(10e-12)) << tl.error();
    EXPECT_EQ(variable(tl, "N"), 10);
}

}  // namespace
}  // namespace velmo::testing
