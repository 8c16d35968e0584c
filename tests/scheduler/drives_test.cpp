// Pin drives made during a run reach the simulator at the end of the run:
// one drive per pin with its last code, pins in order of first write, and
// delayed drives through callbacks the script never sees.
#include <gtest/gtest.h>

#include "tests/scheduler/timeline_cases.h"

namespace velmo::testing {
namespace {

// Plays short scripts through a Timeline and checks the pin drives that come out, each shown as
// its time, pin and drive code. The table cases share one parameterized test, whose fixture picks
// Timeline::drives as the output to compare. The two tests after the table also read the callback
// requests the host received, because the ids and delays show only there.
class DriveTimeline : public PlayedTimeline<&Timeline::drives> {};

TEST_P(DriveTimeline, DrivesThePins) { expectShown(); }

// In RiseAndFallTakeTheirOwnDelays, IN rises at 1u, and 5n later is 1005n; it falls at 2u, and 7n
// later is 2007n. The last step changes no pin: it lets time run on until the second drive is due.
const TimelineCase kDrives[] = {
    {"ThreeWritesGiveOneDriveWithTheLastCode",
     "PIN OUT\nON BOOT\n OUT = 1\n OUT = 0\n OUT = WHI\nENDON\n",
     {},
     {"0 OUT=4"}},
    {"PinsAreDrivenInOrderOfFirstWrite",
     "PIN A, B\nON BOOT\n A = 1\n B = 1\n A = 0\nENDON\n",
     {},
     {"0 A=5", "0 B=6"}},
    {"EachRunIsFlushedBeforeTheNextDelivery",
     "PIN IN, OUT\nON EVENT EI_INPUT\n OUT = IN\nENDON\n",
     {{1e-6, {{"IN", 1}}}, {2e-6, {{"IN", 0}}}},
     {"1u OUT=6", "2u OUT=5"}},
    {"AfterZeroIsImmediate",
     "PIN OUT\nON BOOT\n OUT = 1 AFTER 0\nENDON\n",
     {},
     {"0 OUT=6"}},
    {"ADelayedDriveComesLaterAndAnImmediateOneAtOnce",
     "PIN A, B\nON BOOT\n A = 1 AFTER 10n\n B = SHI\nENDON\n",
     {{1e-6}},
     {"0 B=1", "10n A=6"}},
    {"RiseAndFallTakeTheirOwnDelays",
     "PIN IN, OUT\nON EVENT EI_INPUT\n OUT = IN AFTER 5n, 7n\nENDON\n",
     {{1e-6, {{"IN", 1}}}, {2e-6, {{"IN", 0}}}, {3e-6}},
     {"1005n OUT=6", "2007n OUT=5"}},
};
INSTANTIATE_TEST_SUITE_P(Batching, DriveTimeline, ::testing::ValuesIn(kDrives), CaseName());

TEST(Drives, ADelayedDriveIsACallbackTheScriptDoesNotSee) {
    Timeline tl("PIN OUT\nPRINT EVTID\nON BOOT\n OUT = 1 AFTER 1n\nENDON\n");
    ASSERT_TRUE(tl.boot()) << tl.error();
    ASSERT_EQ(tl.host.callbacks.size(), 1u);
    EXPECT_EQ(tl.host.callbacks[0].id, 0x20000000);
    EXPECT_EQ(tl.host.callbacks[0].delay, 1e-9);
    EXPECT_TRUE(tl.runUntil(1e-6)) << tl.error();
    EXPECT_EQ(tl.drives(), Lines({"1n OUT=6"}));
    // The PRINT stands outside the handler, so a delivery of the drive's callback to the script
    // would add a second line at 1n.
    EXPECT_EQ(tl.log(), Lines({"0 -1"}));
}

TEST(Drives, DelaysReachingTheHostAreNeverNegativeOrNaN) {
    Timeline tl("PIN IN, OUT\n"
                "ON EVENT EI_INPUT\n"
                " OUT = 1 AT 1u\n"
                " CALLBACK 2 AT 1u\n"
                " SLEEP UNTIL 1u\n"
                " OUT = 0 AFTER SQRT(-1)\n"
                "ENDON\n");
    ASSERT_TRUE(tl.boot()) << tl.error();
    ASSERT_TRUE(tl.input(2e-6, {{"IN", 1}})) << tl.error();
    ASSERT_TRUE(tl.runUntil(3e-6)) << tl.error();
    ASSERT_FALSE(tl.host.callbacks.empty());
    // A NaN fails this check too, since a comparison with NaN is false.
    for (const auto& request : tl.host.callbacks) EXPECT_GE(request.delay, 0) << request.id;
    // One run would leave a single drive for OUT; there are two because the SLEEP ends the first
    // run, and the second drive belongs to the run that resumes, still at 2u.
    EXPECT_EQ(tl.drives(), Lines({"2u OUT=6", "2u OUT=5"}));
}

}  // namespace
}  // namespace velmo::testing
