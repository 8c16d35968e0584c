// A run that fails reports its first error with the line, drops the drives
// it made, and leaves the part inert; the messages come from the statement
// that failed, whichever delivery ran it.
#include <gtest/gtest.h>

#include "interpreter/runtime.h"
#include "tests/scheduler/timeline_cases.h"
#include "tests/support/engine_internals.h"

namespace velmo::testing {
namespace {

struct ErrorCase {
    const char* name;
    const char* script;
    std::vector<Step> steps;
    const char* error;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class RunError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunError, IsReportedWithItsLineAndItsDrivesAreDropped) {
    const ErrorCase& c = GetParam();
    Timeline tl(c.script);
    ASSERT_TRUE(tl.compiled()) << tl.error();
    EXPECT_FALSE(tl.play(c.steps));
    EXPECT_EQ(tl.error(), c.error);
    EXPECT_TRUE(tl.drives().empty());
    EXPECT_TRUE(tl.host.callbacks.empty() || tl.host.callbacks.back().id < 0x20000000)
        << "no delayed drive of the failed run is scheduled";
    EXPECT_EQ(runtimeOf(tl.engine).runState, RunState::Idle);
}

const ErrorCase kErrors[] = {
    {"CallbackIdOutOfRangeAtBoot",
     "PIN OUT\nON BOOT\n OUT = 1\n OUT = 0 AFTER 1n\n CALLBACK 0 AFTER 1m\nENDON\n",
     {},
     "line 5: callback id must be between 1 and 16777215"},
    {"NonPositivePeriodInAnInputHandler",
     "PIN IN, OUT\nON EVENT EI_INPUT\n OUT = 1\n CALLBACK 3 AFTER 1m EVERY 0\nENDON\n",
     {{1e-6, {{"IN", 1}}}},
     "line 4: EVERY period must be positive"},
    {"AbortAfterAWait",
     "PIN IN, OUT\nWAIT EI_INPUT\nOUT = 1\nABORT \"bad input\"\n",
     {{1e-6, {{"IN", 1}}}},
     "line 4: ABORT bad input"},
    {"AbortInATimerHandler",
     "PIN OUT\nON TIMER AFTER 1m\n OUT = 1\n ABORT 42\nENDON\n",
     {{2e-3}},
     "line 4: ABORT 42"},
};
INSTANTIATE_TEST_SUITE_P(Digital, RunError, ::testing::ValuesIn(kErrors), CaseName());

}  // namespace
}  // namespace velmo::testing
