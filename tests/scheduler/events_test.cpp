// Events, handlers, WAIT and SLEEP as a script sees them: each case boots a
// script at 0, plays input changes and callbacks in time order, and lists
// the log lines (with their times) that the deliveries print.
#include <gtest/gtest.h>

#include "interpreter/runtime.h"
#include "tests/scheduler/timeline_cases.h"
#include "tests/support/engine_internals.h"

namespace velmo::testing {
namespace {

// Checks which deliveries reach which code of a script, and when, by the lines the script prints.
// The three tables (handlers, WAIT and SLEEP, timers) go through one parameterized test that looks
// at Timeline::log, while the tests after them also check drives, callback ids and the serial
// counters. In the expected lines EVTID prints as -1 for the boot, -3 for an input change, -4 for
// a callback without an id, and as the id itself for a numbered one.
class EventTimeline : public PlayedTimeline<&Timeline::log> {};

TEST_P(EventTimeline, PrintsAtTheExpectedTimes) { expectShown(); }

// In the edge case both pins are first set to 0 at 1u, which is no rising edge, so only the change
// at 2u shows one. At 3u the timer still finds IN at 1 but no edge. Steps without pin changes let
// time pass so that pending callbacks come.
const TimelineCase kHandlers[] = {
    {"CodeOutsideHandlersRunsAtEveryDelivery",
     R"(PIN IN
        PRINT "top", EVTID
        ON BOOT
          CALLBACK 7 AFTER 1m
        ENDON
        ON EVENT
          PRINT "any", EVTID
        ENDON
        ON EVENT EI_SETTLE
          PRINT "settle"
        ENDON)",
     {{2e-6, {{"IN", 1}}}, {5e-3}},
     {"0 top -1", "0 any -1", "2u top -3", "2u any -3", "1m top 7", "1m any 7"}},
    {"EdgesAreSeenOnlyAtTheInputChangeThatMadeThem",
     R"(PIN IN, CLK
        ON BOOT
          CALLBACK 1 AFTER 3u
        ENDON
        ON EVENT EI_INPUT
          PRINT "input", IN = POSEDGE, CLK = POSEDGE
        ENDON
        ON EVENT 1
          PRINT "timer", IN = POSEDGE, IN = 1
        ENDON)",
     {{1e-6, {{"IN", 0}, {"CLK", 0}}}, {2e-6, {{"IN", 1}}}, {3e-6}},
     {"1u input 0 0", "2u input 1 0", "3u timer 0 1"}},
};
INSTANTIATE_TEST_SUITE_P(Handlers, EventTimeline, ::testing::ValuesIn(kHandlers), CaseName());

// A SLEEP that runs out reports its filter as EVTID: -3 for EI_INPUT, 0 for EI_ANY, 7 for id 7, so
// the time tells a timeout from a real event. In the outdated wake-up case the first SLEEP would
// end at 1m, but the input ends it at 200u; the second then lasts from 200u to 2200u, and the old
// wake-up at 1m must not cut it short. After the last statement the next event starts the script
// from its top, hence "3m run -3" in the first case.
const TimelineCase kWaitAndSleep[] = {
    {"WaitWithAFilterDropsOtherEvents",
     R"(PIN IN
        ON BOOT
          CALLBACK 7 AFTER 1m
        ENDON
        PRINT "run", EVTID
        WAIT EI_INPUT
        PRINT "resumed", EVTID)",
     {{2e-3, {{"IN", 1}}}, {3e-3, {{"IN", 0}}}},
     {"0 run -1", "2m resumed -3", "3m run -3"}},
    {"PlainWaitTakesAnyEvent",
     R"(PIN IN
        CALLBACK 7 AFTER 1m
        WAIT
        PRINT "resumed", EVTID
        WAIT
        PRINT "again", EVTID)",
     {{2e-3, {{"IN", 1}}}},
     {"1m resumed 7", "2m again -3"}},
    {"SleepForIgnoresInputChanges",
     R"(PIN IN
        SLEEP FOR 1m
        PRINT "woke", EVTID)",
     {{0.5e-3, {{"IN", 1}}}, {2e-3}},
     {"1m woke -4"}},
    {"SleepOnInputEndsAtTheFirstChangeOrItsTime",
     R"(PIN IN
        ON BOOT
          SLEEP EI_INPUT FOR 1m
          PRINT "first", EVTID
          SLEEP EI_INPUT FOR 1m
          PRINT "second", EVTID
        ENDON)",
     {{0.2e-3, {{"IN", 1}}}, {5e-3}},
     {"200u first -3", "1200u second -3"}},
    {"AnOutdatedWakeUpDoesNotEndALaterSleep",
     R"(PIN IN
        SLEEP EI_INPUT FOR 1m
        PRINT "woke", EVTID
        SLEEP FOR 2m
        PRINT "slept", EVTID)",
     {{0.2e-3, {{"IN", 1}}}, {5e-3}},
     {"200u woke -3", "2200u slept -4"}},
    {"SleepOnAnyEventEndsAtATimer",
     R"(PIN IN
        ON BOOT
          CALLBACK 7 AFTER 0.5m
          SLEEP EI_ANY FOR 1m
          PRINT "woke", EVTID
          SLEEP EI_ANY FOR 1m
          PRINT "timeout", EVTID
        ENDON)",
     {{3e-3}},
     {"500u woke 7", "1500u timeout 0"}},
    {"SleepOnATimerIdEndsOnlyByItsTime",
     R"(PIN IN
        ON BOOT
          CALLBACK 7 AFTER 0.5m
          SLEEP 7 FOR 1m
          PRINT "woke", EVTID
        ENDON)",
     {{3e-3}},
     {"1m woke 7"}},
    {"SleepUntilAPastTimeEndsAtOnce",
     R"(PIN IN
        ON EVENT EI_INPUT
          SLEEP UNTIL 1m
          PRINT "woke", EVTID
        ENDON)",
     {{2e-3, {{"IN", 1}}}, {3e-3}},
     {"2m woke -4"}},
};
INSTANTIATE_TEST_SUITE_P(WaitAndSleep, EventTimeline, ::testing::ValuesIn(kWaitAndSleep), CaseName());

// A second TIMER 9 while one is pending adds nothing, so only 1m shows, whereas each CALLBACK 8
// comes by itself. In ACallbackWithoutEveryEndsTheRepetition the firing at 1m has already queued
// the next one for 3m. The request at 1.5m adds 2500u and stops the repetition, but the queued 3m
// still comes; nothing follows at 5m, although the case plays on to 10m.
const TimelineCase kTimers[] = {
    {"EveryRepeatsFromTheDueTime",
     R"(PIN IN
        ON BOOT
          CALLBACK 5 AFTER 1m EVERY 1m
        ENDON
        ON EVENT 5
          PRINT "five"
        ENDON)",
     {{0.5e-3, {{"IN", 1}}}, {3.5e-3}},
     {"1m five", "2m five", "3m five"}},
    {"CallbackWithoutIdDeliversEiCallback",
     R"(PIN IN
        ON BOOT
          CALLBACK AFTER 1m
        ENDON
        ON EVENT EI_CALLBACK
          PRINT EVTID
        ENDON)",
     {{2e-3}},
     {"1m -4"}},
    {"ATimerArmedTwiceFiresOnceACallbackTwice",
     R"(PIN IN
        ON BOOT
          TIMER 9 AFTER 1m
          TIMER 9 AFTER 2m
          CALLBACK 8 AFTER 1m
          CALLBACK 8 AFTER 2m
        ENDON
        ON EVENT
          PRINT EVTID
        ENDON)",
     {{5e-3}},
     {"0 -1", "1m 9", "1m 8", "2m 8"}},
    {"ACallbackWithoutEveryEndsTheRepetition",
     R"(PIN IN
        ON BOOT
          CALLBACK 9 AFTER 1m EVERY 2m
        ENDON
        ON EVENT EI_INPUT
          CALLBACK 9 AFTER 1m
        ENDON
        ON EVENT 9
          PRINT "nine"
        ENDON)",
     {{1.5e-3, {{"IN", 1}}}, {10e-3}},
     {"1m nine", "2500u nine", "3m nine"}},
    {"AtAPastTimeCallsBackAtOnce",
     R"(PIN IN
        ON EVENT EI_INPUT
          CALLBACK 3 AT 1m
        ENDON
        ON EVENT 3
          PRINT "three", TIME
        ENDON)",
     {{2e-3, {{"IN", 1}}}, {3e-3}},
     {"2m three 0.002"}},
    {"OnTimerAfterRepeats",
     R"(PIN IN
        ON TIMER AFTER 1m
          PRINT "tick"
        ENDON)",
     {{3.5e-3}},
     {"1m tick", "2m tick", "3m tick"}},
    // The simulator cannot repeat faster than its picosecond: a shorter
    // period would repeat at one instant for ever.
    {"APeriodBelowAPicosecondRepeatsEveryPicosecond",
     R"(PIN IN
        ON TIMER AFTER 1n EVERY 1e-20
          PRINT "tick"
        ENDON)",
     {{1.002e-9}},
     {"1n tick", "1001p tick", "1002p tick"}},
    {"OnTimerEveryUsesThePeriod",
     R"(PIN IN
        ON TIMER AFTER 1m EVERY 2m
          PRINT "tick"
        ENDON)",
     {{6e-3}},
     {"1m tick", "3m tick", "5m tick"}},
};
INSTANTIATE_TEST_SUITE_P(Timers, EventTimeline, ::testing::ValuesIn(kTimers), CaseName());

// One input change: the bus engine's event first, a run of its own with its
// drives flushed at once, then EI_INPUT.
TEST(Events, BusEventsComeBeforeTheInputEvent) {
    Timeline tl("PIN CS, SCK, MOSI, MISO, LED\n"
                "SPI CS, SCK, MOSI, MISO\n"
                "ON EVENT EI_SPISTART\n LED = 1\nENDON\n"
                "ON EVENT\n PRINT EVTID\nENDON\n");
    // CS must be high first, so that the second step is the falling edge that starts the transfer.
    ASSERT_TRUE(tl.play({{1e-6, {{"CS", 1}, {"SCK", 0}}}, {2e-6, {{"CS", 0}}}})) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"0 -1", "1u -3", "2u -14", "2u -3"}));
    // LED is set by the handler of the bus event and stands before MISO at the same instant, which
    // shows the flush of that first run.
    EXPECT_EQ(tl.drives(), Lines({"0 MISO=2", "2u LED=6", "2u MISO=0"}));
}

// The sleep counter goes up before its value is used, so the first id ends in 1; the first delayed
// drive, by contrast, uses its counter as it stands and gets 0x20000000.
TEST(Events, TheFirstSleepIdIsTheCounterAfterItsIncrease) {
    Timeline tl("PIN IN\nSLEEP FOR 1m\n");
    ASSERT_TRUE(tl.boot()) << tl.error();
    ASSERT_EQ(tl.host.callbacks.size(), 1u);
    EXPECT_EQ(tl.host.callbacks[0].id, 0x10000001);
}

// The SLEEP and delayed-drive counters wrap in their 24 bits; counting on
// past INT32_MAX must neither overflow nor leave their id spaces.
TEST(Events, SleepAndDriveCountersWrap) {
    // The body sleeps from 0 to 1m, queues a drive for 1m + 1n, sleeps on to 2m and prints. That
    // takes two sleep ids and one drive id.
    Timeline tl("PIN IN, OUT\n"
                "SLEEP FOR 1m\n"
                "OUT = 1 AFTER 1n\n"
                "SLEEP FOR 1m\n"
                "PRINT \"done\"\n");
    ASSERT_TRUE(tl.compiled()) << tl.error();
    PartState& part = partOf(tl.engine);
    // Set before boot, because the boot already runs the first SLEEP. That one counts up to
    // INT32_MAX, whose low 24 bits are 0xFFFFFF; the next count, 0x80000000, has low bits of zero
    // and so gives 0x10000000.
    part.sleepSerial = INT32_MAX - 1;
    // This counter is used before it goes up, so it starts at INT32_MAX itself to give 0x20FFFFFF,
    // and the step past the limit comes right after.
    part.drives.delayedSerial = INT32_MAX;
    EXPECT_TRUE(tl.boot() && tl.runUntil(3e-3)) << tl.error();
    EXPECT_EQ(tl.log(), Lines({"2m done"}));
    EXPECT_EQ(tl.drives(), Lines({"1000001n OUT=6"}));
    ASSERT_EQ(tl.host.callbacks.size(), 3u);
    EXPECT_EQ(tl.host.callbacks[0].id, 0x10FFFFFF);
    // The second SLEEP comes before the drive here, though the script has them the other way
    // round: delayed drives are handed to the host at the end of the run.
    EXPECT_EQ(tl.host.callbacks[1].id, 0x10000000);
    EXPECT_EQ(tl.host.callbacks[2].id, 0x20FFFFFF);
}

}  // namespace
}  // namespace velmo::testing
