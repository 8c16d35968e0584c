// The digital face of the model: pin binding, the boot, simulator time,
// pin levels and drives, callbacks, TDSCALE, properties, the log, and the
// CONTROL buses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/model/fake_simulator.h"

namespace velmo::testing {
namespace {

using Strings = std::vector<std::string>;
// Expected for delays that are infinite, NaN or too long for a 64-bit picosecond count.
constexpr int64_t latestTime = std::numeric_limits<int64_t>::max();

// D[2] declares two pins, D0 and D1. Each name is asked for as written first; if the part lacks it
// and it ends in digits, the bracket form follows. D0 therefore costs two queries, D1 one, and
// NOPE, which has no digits, one, seven in all.
TEST(PinBinding, TriesTheBusFormAndWarnsOncePerMissingPin) {
    SimulatedPart sim("PIN D[2], CLK, X12, NOPE\nD = 3\n", {"D[0]", "D1", "CLK"});
    sim.setupDigital();
    EXPECT_EQ(sim.part.pinQueries, (Strings{"D0", "D[0]", "D1", "CLK", "X12", "X[12]", "NOPE"}));
    EXPECT_EQ(sim.part.texts("warning"), (Strings{"[VELMO] script pin X12 is not a pin of this part",
                                                  "[VELMO] script pin NOPE is not a pin of this part"}));
    EXPECT_TRUE(sim.part.texts("error").empty());

    sim.setupDigital();   // binds nothing again, asks for a second boot that does nothing
    EXPECT_EQ(sim.part.pinQueries.size(), 7u);
    EXPECT_EQ(sim.part.texts("warning").size(), 2u);
    // Two boot requests are now queued at time 0. The first runs D = 3, which sets both bits, and
    // the second must add no drives.
    sim.deliverUntil(0);
    EXPECT_EQ(sim.part.drives, (Strings{"D[0] <- level 1 @0", "D1 <- level 1 @0"}));

    int previous = 7;
    // Indices count the single pins in script order: D0 is 0, D1 is 1, CLK is 2 and X12 is 3. An
    // unbound or out-of-range index returns -1 and also overwrites `previous`.
    EXPECT_EQ(sim.model.readPin(3, previous), -1);   // X12: the part lacks it
    EXPECT_EQ(previous, -1);
    EXPECT_EQ(sim.model.readPin(99, previous), -1);
    EXPECT_EQ(previous, -1);
    // Drives to an unbound pin or a negative index are dropped, so the journal keeps its two
    // entries.
    sim.model.drivePin(3, 6);
    sim.model.drivePin(-1, 6);
    EXPECT_EQ(sim.part.drives.size(), 2u);
}

// The script has no ON block, so it runs on each event and logs the event id: -1 for the boot, -3
// for an input change. Both orders must boot exactly once.
TEST(Boot, ByTheBootCallbackOrByAnEarlierInputChange) {
    const char* script = "PIN A\nPRINT EVTID; \" at \"; TIME\n";
    {
        SimulatedPart sim(script, {"A"});
        sim.setupDigital();
        ASSERT_EQ(sim.digital.pending.size(), 1u);
        EXPECT_EQ(sim.digital.pending[0].timePs, 0);
        EXPECT_EQ(sim.digital.pending[0].id, -1);
        EXPECT_EQ(sim.digital.pending[0].model, static_cast<IDSIMMODEL*>(&sim.model));
        sim.deliverUntil(0);
        sim.input("A", 1, 5000000);
        EXPECT_EQ(sim.part.texts("log"), (Strings{"-1 at 0", "-3 at 5e-06"}));
    }
    {
        SimulatedPart sim(script, {"A"});
        sim.setupDigital();
        sim.model.simulate(0, 0);        // before the boot callback: boots only
        sim.deliverUntil(0);             // the boot callback then does nothing
        sim.input("A", 1, 2000);
        EXPECT_EQ(sim.part.texts("log"), (Strings{"-1 at 0", "-3 at 2e-09"}));
    }
}

// The device string makes IN analogue, so setup succeeds. The empty message list shows that the
// script neither failed nor ran on the input.
TEST(Boot, AScriptWithNodesWaitsForTheAnalogueSide) {
    SimulatedPart sim("NODE IN\nPIN A\nPRINT EVTID\n", {"A"}, "P|IN");
    sim.setupDigital();
    EXPECT_TRUE(sim.digital.pending.empty());
    sim.input("A", 1, 1000);
    EXPECT_TRUE(sim.part.messages.empty());
}

TEST(SimulatorTime, PicosecondsBecomeSecondsAndBack) {
    SimulatedPart sim("PIN A\n", {"A"});
    sim.setupDigital();
    sim.deliverUntil(0);
    // Id 77 has no handler in this script; the call serves only to move the model's clock to
    // 5000000 ps.
    sim.model.callback(5000000, 77);
    EXPECT_DOUBLE_EQ(sim.model.timeNow(), 5e-6);

    // Puts the clock at 1000 ps, the base to which each delay below is added.
    sim.model.simulate(1000, 0);
    // Without this, a leftover request could satisfy the first case's ASSERT.
    sim.digital.pending.clear();
    struct Case {
        double delay;
        int64_t at;
    };
    // A delay of 1.5 ps lands at 1001, not 1002, and 1 ns adds 1000 ps to give 2000. Delays that
    // do not fit must saturate, because an overflowing sum could schedule a callback in the past.
    const Case cases[] = {
        {1.5e-12, 1001},   {0, 1000},         {1e-9, 2000},
        {9.3e6, latestTime},                     // ~2^63 ps: the sum no longer fits
        {1e300, latestTime}, {INFINITY, latestTime}, {NAN, latestTime},
    };
    for (const Case& c : cases) {
        sim.model.setCallback(c.delay, 42);
        ASSERT_FALSE(sim.digital.pending.empty());
        EXPECT_EQ(sim.digital.pending.back().timePs, c.at) << c.delay;
        EXPECT_EQ(sim.digital.pending.back().id, 42);
    }
}

// The IF keeps the boot run from driving anything, so the journal holds only the writes made by
// the change on GO. Plain 0 and 1 go out as levels, the named strengths as state codes.
TEST(PinDrives, DriveCodesBecomePinStatesAtTheCallTime) {
    SimulatedPart sim(
        "PIN P0, P1, P2, P3, P4, P5, P6, GO\n"
        "IF EVTID = EI_INPUT THEN\n"
        "  P0 = SLO : P1 = SHI : P2 = FLT : P3 = WLO : P4 = WHI : P5 = 0 : P6 = 1\n"
        "  P6 = 0 AFTER 10n\n"
        "ENDIF\n",
        {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "GO"});
    sim.setupDigital();
    sim.input("GO", 1, 3000);
    EXPECT_EQ(sim.part.drives, (Strings{"P0 <- state 13 @3000", "P1 <- state 15 @3000", "P2 <- state 2 @3000",
                                        "P3 <- state 5 @3000", "P4 <- state 7 @3000", "P5 <- level 0 @3000",
                                        "P6 <- level 1 @3000"}));
    ASSERT_EQ(sim.digital.pending.size(), 1u);   // the delayed write of P6
    // 3000 ps plus 10 ns, which is 10000 ps.
    EXPECT_EQ(sim.digital.pending[0].timePs, 13000);
    // Script callback ids end at 16777215, which is 24 bits. The delayed write carries its mark
    // above those bits, so it cannot be mistaken for a script's own callback.
    EXPECT_EQ(sim.digital.pending[0].id & 0x7F000000, 0x20000000);
    sim.deliverUntil(13000);
    EXPECT_EQ(sim.part.drives.back(), "P6 <- level 0 @13000");
}

// Only the two low bits decide the level: 7 is 4 + 3 and reads high like 3, while 0 and 2 read as
// undefined. The previous level equals the present one unless the pin reports an edge.
TEST(PinLevels, StateCodesAndEdgesAsTheScriptSeesThem) {
    SimulatedPart sim("PIN A\n", {"A"});
    sim.setupDigital();
    FakePin& pin = sim.part.pin("A");
    struct Case {
        int stateCode;
        bool rising, falling;
        int level, previous;
    };
    const Case cases[] = {
        {3, false, false, 1, 1}, {1, false, false, 0, 0}, {0, false, false, -1, -1}, {2, false, false, -1, -1},
        {7, false, false, 1, 1}, {3, true, false, 1, 0},  {1, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        pin.stateCode = c.stateCode;
        pin.rising = c.rising;
        pin.falling = c.falling;
        // A value that no case expects, so an output left unwritten shows up.
        int previous = 9;
        EXPECT_EQ(sim.model.readPin(0, previous), c.level) << c.stateCode;
        EXPECT_EQ(previous, c.previous) << c.stateCode;
    }
}

// NaN must also give 1. It fails every ordered comparison, so a check that only rejects values at
// or below zero would let it through.
TEST(TimeDilation, TheSystemValueWhenPositiveElseOne) {
    SimulatedPart sim("PIN A\n", {"A"});
    EXPECT_EQ(sim.model.tdScale(), 1.0);   // no digital circuit yet
    sim.setupDigital();
    EXPECT_EQ(sim.model.tdScale(), 1.0);   // the simulator writes nothing
    const std::pair<double, double> cases[] = {{2.5, 2.5}, {0, 1}, {-3, 1}, {NAN, 1}};
    for (auto [written, read] : cases) {
        // No setup runs between the cases, so tdScale has to ask the circuit on each call and not
        // keep an earlier answer.
        sim.digital.scale = written;
        EXPECT_EQ(sim.model.tdScale(), read) << written;
    }
}

// The part's text replaces the NPROP default of 1. The script sees " -2.2k " as the number -2200,
// while getProperty hands back the raw text, blanks included.
TEST(PartProperties, ReachTheScriptAndKeepUnknownTextsAlone) {
    SimulatedPart sim("PIN A\nNPROP R = 1\nPRINT R\n", {"A"});
    sim.part.properties["R"] = " -2.2k ";
    sim.setupDigital();
    sim.deliverUntil(0);
    EXPECT_EQ(sim.part.texts("log"), Strings{"-2200"});

    std::string text = "kept";
    EXPECT_FALSE(sim.model.getProperty("ABSENT", text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(sim.model.getProperty("R", text));
    EXPECT_EQ(text, " -2.2k ");
}

// The fake formats with vsnprintf, as a printf-style call would. A script line passed as the
// format itself would make %s and %d read arguments that were never given.
TEST(Log, PercentSignsArePrintedNotInterpreted) {
    SimulatedPart sim("PIN A\nPRINT \"100% of %s and %d\"\n", {"A"});
    sim.setupDigital();
    sim.deliverUntil(0);
    ASSERT_EQ(sim.part.messages.size(), 1u);
    EXPECT_EQ(sim.part.messages[0].format, "%s");
    EXPECT_EQ(sim.part.messages[0].text, "100% of %s and %d");
}

TEST(RunErrors, AreReportedOnceAndTheModelGoesInert) {
    SimulatedPart sim("PIN A\nIF EVTID = EI_INPUT THEN CALLBACK 0 AFTER 1m\nPRINT \"ran\"\n", {"A"});
    sim.setupDigital();
    sim.deliverUntil(0);
    sim.input("A", 1, 1000);
    sim.input("A", 0, 2000);
    EXPECT_EQ(sim.part.allTexts(),
              (Strings{"log: ran", "error: [VELMO] runtime error, line 2: callback id must be between 1 and 16777215"}));
}

// Callbacks that keep coming due at one instant would hold the simulator's
// clock still: after a million in a row the part stops with a run error.
TEST(RunErrors, CallbacksThatHoldTheClockStillStopThePart) {
    // The timer fires at 1 ms, which is 1000000000 ps, and event 1 then requests itself again with
    // no delay. If the model did not stop, deliverUntil would never return.
    SimulatedPart sim("PIN A\nINT N\nON TIMER AFTER 1m\n CALLBACK 1 AFTER 0\nENDON\n"
                      "ON EVENT 1\n N = N + 1\n CALLBACK 1 AFTER 0\nENDON\n", {"A"});
    sim.setupDigital();
    sim.deliverUntil(5000000000);
    EXPECT_EQ(sim.part.allTexts(),
              (Strings{"error: [VELMO] runtime error, the clock stands still at 1000000000 ps: 1000000 callbacks in "
                       "a row came due there"}));
    // The stopped part must not leave a growing pile of requests behind.
    EXPECT_LE(sim.digital.pending.size(), 2u);
}

// Sets the bus pins of one CONTROL: bit i of `code` on pin CTL<letter>i.
void presentCode(SimulatedPart& sim, char letter, int width, uint32_t code) {
    for (int i = 0; i < width; ++i) {
        const std::string name = std::string("CTL") + letter + std::to_string(i);
        // Looking up a pin the part lacks throws, so bit 3 of CTLA has to be named in the bus form
        // under which the test adds it.
        sim.part.pin(i == 3 && letter == 'A' ? "CTLA[3]" : name).set((code >> i) & 1);
    }
}

// A value is MIN + code * (MAX - MIN) / (2^bits - 1). KA has 20 bits and a step near 0.000114, so
// it is rounded to three decimals: code 8 gives -19.99908, printed as -19.999. KB has 16 bits and
// a step near 0.0015, giving two decimals: 0x8000 is 50.00076, printed as 50. KC's step is above 1
// and its value is not rounded to a step.
TEST(Controls, ReadFromTheirBusPinsWithTheDecimalsTheStepJustifies) {
    SimulatedPart sim(
        "CONTROL KA = 0, MIN = -20, MAX = 100\n"
        "CONTROL KB = 0, MIN = 0, MAX = 100\n"
        "CONTROL KC = 0, MIN = 0, MAX = 100000\n"
        "PRINT KA; \" \"; KB; \" \"; KC\n",
        {});
    for (int i = 0; i < 20; ++i) sim.part.addPin(i == 3 ? "CTLA[3]" : "CTLA" + std::to_string(i));
    for (int i = 0; i < 16; ++i) sim.part.addPin("CTLB" + std::to_string(i));
    // The missing top bit reads as 0 but does not shrink the scale: the divisor stays 65535, so
    // 0x7FFF gives 49999.23705, about half of MAX.
    for (int i = 0; i < 15; ++i) sim.part.addPin("CTLC" + std::to_string(i));   // CTLC15 missing
    sim.setupDigital();
    EXPECT_EQ(sim.part.texts("warning"), Strings{"[VELMO] script pin CTLC15 is not a pin of this part"});
    sim.deliverUntil(0);

    struct Case {
        uint32_t a, b, c;
        const char* printed;
    };
    const Case cases[] = {
        {0, 0xFFFF, 0, "-20 100 0"},
        {1, 0x8000, 1, "-20 50 1.52590219"},
        {0xFFFFF, 0, 0x7FFF, "100 0 49999.23705"},
        {0x8, 0x1, 0, "-19.999 0 0"},   // CTLA3 through its bus form
    };
    int64_t t = 1000;
    for (const Case& c : cases) {
        presentCode(sim, 'A', 20, c.a);
        presentCode(sim, 'B', 16, c.b);
        presentCode(sim, 'C', 15, c.c);
        sim.model.simulate(t, 0);
        t += 1000;
        EXPECT_EQ(sim.part.texts("log").back(), c.printed);
    }
    // KA and KC keep the codes of the last case. With bit 15 low or high KB would differ: 0x8000
    // alone prints 50, so a result of 0 proves the floating bit was dropped.
    presentCode(sim, 'B', 16, 0x8000);
    sim.part.pin("CTLB15").stateCode = 2;   // floating counts as 0
    sim.model.simulate(t, 0);
    EXPECT_EQ(sim.part.texts("log").back(), "-19.999 0 0");
}

}  // namespace
}  // namespace velmo::testing
