// Scripts with NODE pins: every load evaluates tentatively from the last
// commit and leaves no trace; only an accept (or a digital event, committed
// at once) makes drives, PRINT lines and state last.
#include <gtest/gtest.h>

#include "interpreter/runtime.h"
#include "tests/support/engine_internals.h"
#include "tests/support/timeline.h"

namespace velmo::testing {
namespace {

TEST(AnalogueBracket, OnlyAcceptedEvaluationsPrintAndKeepTheirState) {
    Timeline tl("NODE V(OUT)\n"
                "INT N = 0\n"
                "STRING S\n"
                "N = N + 1\n"
                "S = S + \"x\"\n"
                "PRINT N; \" \"; S; \" at \"; TIME\n");
    ASSERT_TRUE(tl.compiled()) << tl.error();
    ASSERT_TRUE(tl.accept(0)) << tl.error();
    ASSERT_TRUE(tl.load(1e-6) && tl.load(1e-6) && tl.load(2e-6)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"0 1 x at 0"}));
    ASSERT_TRUE(tl.accept(2e-6)) << tl.error();
    ASSERT_TRUE(tl.load(3e-6)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"0 1 x at 0", "2u 2 xx at 2e-06"}));
}

// A load that rewrites an array in a loop journals each cell once, so the
// undo costs what the load touched, not what it did.
TEST(AnalogueBracket, ALoopRewritingAnArrayIsUndoneFromOneEntryPerCell) {
    Timeline tl("NODE V(OUT)\n"
                "INT BUF[1000], I, K\n"
                "K = K + 1\n"
                "FOR I = 1 TO 200\n BUF = I * K\nNEXT I\n"
                "PRINT BUF[0]; \" \"; BUF[999]\n");
    ASSERT_TRUE(tl.accept(0) && tl.load(1e-6)) << tl.error();
    EXPECT_LE(partOf(tl.engine).analogue().journal.writes.size(), 1010u);
    ASSERT_TRUE(tl.load(1e-6) && tl.accept(1e-6)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"0 200 200", "1u 400 400"}));
}

TEST(AnalogueBracket, ALoadThatIsNotAcceptedLeavesTheRampsAsCommitted) {
    Timeline tl("NODE V(OUT)\nIF TIME > 0.5m THEN OUT = 5 AFTER 1m\n");
    ASSERT_TRUE(tl.accept(0)) << tl.error();
    ASSERT_TRUE(tl.load(0.6e-3)) << tl.error();
    EXPECT_DOUBLE_EQ(tl.engine.rampValue(0, 1.1e-3), 2.5);
    ASSERT_TRUE(tl.load(0.4e-3)) << tl.error();
    EXPECT_EQ(tl.engine.rampValue(0, 1.1e-3), 0);
}

TEST(AnalogueBracket, ADueTimerReplacesTheTimepointEvent) {
    Timeline tl("NODE V(OUT)\n"
                "PRINT \"outside\", EVTID\n"
                "ON BOOT\n CALLBACK 3 AFTER 1m\nENDON\n"
                "ON EVENT 3\n PRINT \"timer\"\nENDON\n"
                "ON EVENT\n PRINT \"any\", EVTID\nENDON\n");
    ASSERT_TRUE(tl.accept(0) && tl.accept(0.5e-3)) << tl.error();
    // Due within rounding of its time.
    ASSERT_TRUE(tl.accept(1e-3 - 5e-13) && tl.accept(1.5e-3)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"0 outside -1", "0 any -1", "500u outside -5", "1m outside 3",
                               "1m timer", "1m any 3", "1500u outside -5"}));
    EXPECT_EQ(tl.host.breaks, std::vector<double>({1e-3}));
}

TEST(AnalogueBracket, EveryRepeatsFromTheDueTimeAndCatchesUp) {
    Timeline tl("NODE V(OUT)\n"
                "ON BOOT\n CALLBACK 3 AFTER 1m EVERY 1m\nENDON\n"
                "ON EVENT 3\n PRINT \"tick\"\nENDON\n");
    ASSERT_TRUE(tl.accept(0) && tl.accept(1e-3)) << tl.error();
    // A step over two periods delivers both in one evaluation.
    ASSERT_TRUE(tl.accept(3.5e-3)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"1m tick", "3500u tick", "3500u tick"}));
    EXPECT_EQ(tl.host.breaks, std::vector<double>({1e-3, 2e-3, 3e-3, 4e-3}));
    EXPECT_EQ(tl.engine.nextBreakTime(3.5e-3), 4e-3);
}

// A period below a picosecond repeats every picosecond, so an evaluation
// catches up a bounded number of repetitions instead of running for ever.
TEST(AnalogueBracket, APeriodBelowAPicosecondStillMovesOn) {
    Timeline tl("NODE V(OUT)\n"
                "ON TIMER AFTER 1u EVERY 1e-20\n PRINT \"tick\"\nENDON\n");
    ASSERT_TRUE(tl.accept(0) && tl.accept(1e-6) && tl.accept(1.01e-6)) << tl.error();
    // One tick a picosecond over the 10 ns step, give or take the rounding
    // of the due times.
    EXPECT_NEAR(static_cast<double>(tl.log().size()), 10001, 2);
    EXPECT_NEAR(tl.engine.nextBreakTime(1.01e-6), 1.01e-6, 3e-12);
}

// A handler that schedules itself again for the same instant must not keep
// the evaluation from ending: the new timer is due at the next timepoint.
TEST(AnalogueBracket, ATimerQueuedForNowWaitsForTheNextTimepoint) {
    Timeline tl("NODE V(OUT)\n"
                "ON BOOT\n CALLBACK 4 AFTER 1m\nENDON\n"
                "ON EVENT 4\n PRINT \"four\"\n CALLBACK 4 AFTER 0\nENDON\n");
    ASSERT_TRUE(tl.accept(0) && tl.accept(1e-3) && tl.accept(2e-3)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"1m four", "2m four"}));
}

TEST(AnalogueBracket, DigitalEventsWaitForTheStartAndAreCommittedAtOnce) {
    Timeline tl("NODE V(OUT)\n"
                "PIN IN, P\n"
                "ON EVENT EI_INPUT\n PRINT \"input\"\n P = 1 AFTER 10n\nENDON\n");
    ASSERT_TRUE(tl.input(0, {{"IN", 1}})) << tl.error();
    EXPECT_TRUE(tl.log().empty());
    ASSERT_TRUE(tl.accept(1e-6)) << tl.error();
    ASSERT_TRUE(tl.input(2e-6, {{"IN", 0}}) && tl.runUntil(3e-6)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"2u input"}));
    EXPECT_EQ(tl.drives(), Lines({"2010n P=6"}));
}

// The transmitter's queue is state like any other: a SEND in a load that
// is never accepted must not delay the frame of the accepted evaluation.
TEST(AnalogueBracket, ASendInAnUnacceptedLoadDoesNotDelayTheFrame) {
    Timeline tl("NODE V(OUT)\n"
                "PIN TX, RX\n"
                "UART TX, RX BAUD 1000000\n"
                "IF TIME > 0 THEN SEND 65\n");
    ASSERT_TRUE(tl.accept(0)) << tl.error();
    ASSERT_TRUE(tl.load(1e-6) && tl.load(1e-6) && tl.accept(1e-6) && tl.runUntil(3.5e-6)) << tl.error();
    EXPECT_EQ(tl.drives(), Lines({"0 TX=1", "2u TX=0", "3u TX=1"}));
}

TEST(AnalogueBracket, ARunErrorInALoadIsReported) {
    Timeline tl("NODE V(OUT)\nIF TIME > 1m THEN ABORT \"late\"\n");
    ASSERT_TRUE(tl.accept(0) && tl.load(0.5e-3)) << tl.error();
    EXPECT_FALSE(tl.load(2e-3));
    EXPECT_EQ(tl.error(), "line 2: ABORT late");
}

}  // namespace
}  // namespace velmo::testing
