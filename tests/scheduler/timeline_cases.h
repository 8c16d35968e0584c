// Table-driven timeline scenarios: each case compiles a script, boots it at
// 0, plays its steps in time order and states the lines the timeline must
// show afterwards (the log in one suite, the drives in another).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/timeline.h"

namespace velmo::testing {

struct TimelineCase {
    const char* name;
    const char* script;
    std::vector<Step> steps;
    Lines expected;
};
inline void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

// Names each instance of a suite after its case.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// A suite whose cases expect the lines that `Shown` reads from the played
// timeline.
template <Lines (Timeline::*Shown)() const>
class PlayedTimeline : public ::testing::TestWithParam<TimelineCase> {
protected:
    void expectShown() {
        const TimelineCase& c = GetParam();
        Timeline tl(c.script);
        ASSERT_TRUE(tl.compiled()) << tl.error();
        EXPECT_TRUE(tl.play(c.steps)) << tl.error();
        EXPECT_EQ((tl.*Shown)(), c.expected);
    }
};

}  // namespace velmo::testing
