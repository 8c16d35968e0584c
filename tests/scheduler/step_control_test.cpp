// Analogue step control: timepoints where the script needs them (ramp ends,
// analogue timers), TIMESTEP, the digital crossing search and the accuracy
// loop, whose trial evaluations must leave no trace.
#include <gtest/gtest.h>

#include <cmath>

#include "interpreter/runtime.h"
#include "tests/support/cells.h"
#include "tests/support/engine_internals.h"
#include "tests/support/timeline.h"

namespace velmo::testing {
namespace {

TEST(StepControl, BreaksAtRampEndsAndAnalogueTimers) {
    Timeline tl("NODE V(OUT)\n"
                "ON BOOT\n OUT = 5 AFTER 1m\n CALLBACK 2 AFTER 0.25m\nENDON\n");
    ASSERT_TRUE(tl.accept(0)) << tl.error();
    EXPECT_EQ(tl.engine.nextBreakTime(0), 0.25e-3);
    EXPECT_EQ(tl.engine.nextBreakTime(0.25e-3), 1e-3);
    EXPECT_EQ(tl.engine.nextBreakTime(1e-3), 0);
    EXPECT_EQ(tl.host.breaks, std::vector<double>({1e-3, 0.25e-3}));
}

TEST(StepControl, TimestepCapsTheStepOnlyWhenPositive) {
    const std::pair<const char*, double> cases[] = {
        {"FLOAT TIMESTEP = 1u", 1e-6}, {"FLOAT TIMESTEP = 0", 0}, {"FLOAT TIMESTEP = -1", 0},
        {"FLOAT OTHER = 1u", 0}};
    for (const auto& [declaration, limit] : cases) {
        Timeline tl(std::string("NODE V(OUT)\n") + declaration + "\n");
        ASSERT_TRUE(tl.accept(0)) << declaration << ": " << tl.error();
        EXPECT_EQ(tl.engine.maxStep(), limit) << declaration;
    }
}

// A comparator: OUT switches when the ramping input passes 2.5 V at 2.5 ms.
TEST(StepControl, ACrossingIsFoundWithinTheTolerance) {
    Timeline tl("NODE IN\nPIN OUT\nIF V(IN) > 2.5 THEN OUT = 1 ELSE OUT = 0\n");
    tl.host.waveform = [](int, double t) { return t * 1000; };
    ASSERT_TRUE(tl.accept(0) && tl.accept(1e-3)) << tl.error();
    const double proposed = 5e-3;
    const double step = tl.engine.limitStep(tl.host, 1e-3, proposed);
    const double tolerance = std::max(proposed * 1e-6, 1e-9);
    EXPECT_GE(1e-3 + step, 2.5e-3);
    EXPECT_LE(1e-3 + step, 2.5e-3 + tolerance);
    ASSERT_TRUE(tl.accept(1e-3 + step)) << tl.error();
    EXPECT_EQ(tl.drives().back(), formatTime(std::llround((1e-3 + step) * 1e12)) + " OUT=6");

    // No crossing ahead: the proposed step stands.
    EXPECT_EQ(tl.engine.limitStep(tl.host, 1e-3 + step, 1e-3), 1e-3);
}

// OUT follows a curved input at first, a straight one after 1 ms.
TEST(StepControl, TheAccuracyLoopShortensAStepAndGrowthIsCappedAtFourfold) {
    Timeline tl("NODE IN, V(OUT)\nOUT = V(IN)\n");
    tl.host.waveform = [](int, double t) { return t < 1e-3 ? std::pow(t / 1e-3, 2) * 5 : 5 + (t - 1e-3) * 1e3; };
    ASSERT_TRUE(tl.accept(0)) << tl.error();
    const double shortened = tl.engine.limitStep(tl.host, 0, 1e-3);
    EXPECT_LT(shortened, 1e-3 * 0.9);
    EXPECT_GE(shortened, 1e-3 * 0.001);

    ASSERT_TRUE(tl.accept(2e-3)) << tl.error();
    EXPECT_DOUBLE_EQ(tl.engine.limitStep(tl.host, 2e-3, 1), 4 * shortened);
    EXPECT_DOUBLE_EQ(tl.engine.limitStep(tl.host, 2e-3, 1), 16 * shortened);
    EXPECT_DOUBLE_EQ(tl.engine.limitStep(tl.host, 2e-3, 1e-6), 1e-6);
}

// Trials evaluate from the committed state and must leave the present,
// uncommitted evaluation exactly as it was: cells, ramps, timers, queued
// drives and PRINT lines, with nothing reaching the host.
TEST(StepControl, TrialRunsLeaveNoTrace) {
    Timeline tl("NODE IN, V(OUT)\n"
                "PIN P\n"
                "INT N = 0\n"
                "STRING S\n"
                "N = N + 1\n"
                "S = S + \"x\"\n"
                "PRINT \"evaluated at \"; TIME\n"
                "CALLBACK 1 AFTER 1m\n"
                "OUT = V(IN) * N AFTER 1u\n"
                "IF V(IN) > 2.5 THEN P = 1 ELSE P = 0\n");
    tl.host.waveform = [](int, double t) { return t * 1000; };
    ASSERT_TRUE(tl.accept(0) && tl.accept(1e-3) && tl.load(2e-3)) << tl.error();
    Runtime& rt = runtimeOf(tl.engine);
    const auto cells = [&] {
        std::string text;
        for (const Value& cell : rt.cells) text += valueText(cell) + "|";
        return text;
    };
    const std::string cellsBefore = cells();
    PartState& part = partOf(tl.engine);
    const auto ramps = part.ramps;
    const auto timers = part.timers.analogTimers;
    const size_t drives = part.runDrives().size(), lines = part.messages.size(), journal = part.analogue().journal.writes.size();
    const size_t breaks = tl.host.breaks.size(), log = tl.host.log.size(), driven = tl.host.drives.size();

    tl.engine.limitStep(tl.host, 1e-3, 3e-3);

    EXPECT_EQ(cells(), cellsBefore);
    ASSERT_EQ(part.ramps.size(), ramps.size());
    EXPECT_EQ(part.ramps[0].to, ramps[0].to);
    EXPECT_EQ(part.ramps[0].t0, ramps[0].t0);
    EXPECT_EQ(part.timers.analogTimers, timers);
    EXPECT_EQ(part.runDrives().size(), drives);
    EXPECT_EQ(part.messages.size(), lines);
    EXPECT_EQ(part.analogue().journal.writes.size(), journal);
    EXPECT_FALSE(part.trialMode);
    EXPECT_EQ(part.timeOverride, -1);
    EXPECT_EQ(tl.host.breaks.size(), breaks);
    EXPECT_EQ(tl.host.log.size(), log);
    EXPECT_EQ(tl.host.drives.size(), driven);

    // The uncommitted load is still undone by the next evaluation.
    ASSERT_TRUE(tl.accept(2e-3)) << tl.error();
    EXPECT_EQ(tl.log().back(), "2m evaluated at 0.002");
    EXPECT_EQ(cellNamed(runtimeOf(tl.engine), "N").number, 3);
}

}  // namespace
}  // namespace velmo::testing
