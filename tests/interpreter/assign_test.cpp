/*
 * Runs short scripts and checks what an assignment leaves behind in variables, pins and node
 * outputs. Most tests go through runScript and then compare the printed log, the error text or the
 * drives the test host recorded. The tests that control the clock or the event themselves compile
 * first, set the host time and call runFromTop. Delayed pin drives reach the host only as callback
 * requests, so drivesOf looks each one up in the part to recover its drive code. Line numbers in
 * expected errors include the declaration lines.
 */
#include <gtest/gtest.h>

#include "tests/interpreter/script_run.h"

namespace velmo::testing {
namespace {

using Drive = TestHost::Drive;

constexpr double kNs = 1e-9;

// The drives and the delayed-drive callbacks (delay, code) a boot made.
struct Drives {
    // Each Drive reads as time, pin index, drive code.
    std::vector<Drive> now;
    std::vector<std::pair<double, int>> delayed;   // (delay, code) in request order
};

// Call this before the clock moves or a delayed drive is carried out: delays are taken relative to
// the host's current time, and each request's id must still be in the part's delayed table.
Drives drivesOf(ScriptRun& run) {
    Drives d;
    d.now = run.host.drives;
    for (const auto& request : run.host.callbacks) {
        if (CallbackIds::tagOf(request.id) != CallbackIds::DelayedDriveTag) continue;
        d.delayed.emplace_back(request.time - run.host.now, static_cast<int>(run.part().drives.delayed.find(request.id)->code));
    }
    return d;
}

TEST(Assign, DataClassesConvertOnStore) {
    ScriptRun run;
    runScript(run, "PIN P\nINT I\nBOOL B\nSTRING S\nFLOAT F\n"
                   "I = 7 / 2 : PRINT I; \" \";\nI = -7 / 2 : PRINT I; \" \";\nI = POW(2, 40) : PRINT I = 1099511627776; \" \";\n"
                   "I = 1e12 + 0.5 : PRINT I = 1e12; \" \";\nI = 1e300 * 1e300 : PRINT I; \" \";\nI = SQRT(-1) : PRINT I = I\n"
                   "B = 2 : PRINT B; \" \";\nB = 3 : PRINT B; \" \";\nB = -1 : PRINT B; \" \";\nB = TRUE : PRINT B; \" \";\n"
                   "B = 0.5 : PRINT B; \" \";\nB = POSEDGE : PRINT B; \" \"; B = POSEDGE\n"
                   "S = 2 / 3 : PRINT S; \" \"; LEN(S); \" \";\nS = \"x\" + S : PRINT S\n"
                   "F = SHI : PRINT F; \" \"; F = TT\n");
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.log(), (std::vector<std::string>{"3 -3 1 1 inf 0", "0 1 1 1 0 1 0",
                                                   "0.6666666667 12 x0.6666666667", "1 0"}));
}

// S = S + X adds X's text to S in place; S = S + "-" + 2.5 takes the
// general path. Both must give what + gives, and a failing X leaves S alone.
TEST(Assign, AppendingToAStringGivesWhatPlusGives) {
    ScriptRun run;
    runScript(run, "PIN P\nSTRING S = \"a\"\nINT I\n"
                   "FOR I = 1 TO 3\n S = S + I\nNEXT\n"
                   "S = S + S\nS = S + \"-\" + 2.5\nS = S + POSEDGE\nS = S + 1 / 3\nPRINT S\n"
                   "S = S + 1 / 0\n");
    // The loop builds a123 and S + S doubles it, a case where the appended text is the target
    // itself. Then come -2.5, 1 for POSEDGE and 0.3333333333.
    EXPECT_EQ(run.log(), (std::vector<std::string>{"a123a123-2.510.3333333333"}));
    EXPECT_EQ(run.error, "line 12: division by zero");
    EXPECT_EQ(cellNamed(run.rt(), "S").text, "a123a123-2.510.3333333333");
}

TEST(Assign, StringIntoNumbersFails) {
    const std::pair<const char*, const char*> cases[] = {
        {"INT X\nX = \"5\"", "line 3: cannot assign a string to X"},
        {"FLOAT X\nX = \"5\"", "line 3: cannot assign a string to X"},
        {"BOOL X\nX = \"\"", "line 3: cannot assign a string to X"},
        {"PIN X\nX = \"1\"", "line 3: cannot drive pin X with a string"},
        {"INT X\nX[1] = 2", "line 3: X is not an array"},
        {"INT A[4]\nA[4] = 1", "line 3: index 4 outside A[0..3]"},
        {"INT A[4]\nA[1..9] = 1", "line 3: index 9 outside A[0..3]"},
    };
    for (const auto& [script, message] : cases) {
        ScriptRun run;
        runScript(run, std::string("PIN P\n") + script + "\n");
        // These scripts must compile, so that the message compared below comes from running the
        // assignment and not from the compiler.
        ASSERT_TRUE(run.compiled) << run.error;
        EXPECT_EQ(run.error, message) << script;
    }
}

TEST(Assign, ArraysRangesAndCopies) {
    ScriptRun run;
    runScript(run, "PIN P\nINT A[4], C[2], W[0..5]\nSTRING T[2]\n"
                   "A = 5 : PRINT A[0]; A[1]; A[2]; A[3]\n"
                   "A[2..1] = 9 : PRINT A[0]; A[1]; A[2]; A[3]\n"
                   "C = A : PRINT C[0]; C[1]\n"
                   "W[0] = 1 : W[1] = 2 : W[2] = 3 : W[3] = 4 : W[4] = 5 : W[5] = 6\n"
                   "W[1..4] = W[0..3] : PRINT W[0]; W[1]; W[2]; W[3]; W[4]; W[5]\n"
                   "W[0..1] = W[4..5] : PRINT W[0]; W[1]\n"
                   "T = A[1] : PRINT T[0] + T[1]\n"
                   "A[0..1] = T\n");
    ASSERT_TRUE(run.compiled) << run.error;
    // A descending range covers the same elements, hence 5995, and a longer source fills C with
    // its first two. The overlapping copy must read its source as it was before the store: 123456
    // becomes 112346, where copying element by element in place would give 111116. T holds
    // strings, so its + joins 9 and 9 to 99.
    EXPECT_EQ(run.log(), (std::vector<std::string>{"5555", "5995", "59", "112346", "46", "99"}));
    EXPECT_EQ(run.error, "line 11: cannot assign a string to A");

    ScriptRun shortSource;
    runScript(shortSource, "PIN P\nINT A[4], C[2]\nA = C\n");
    EXPECT_EQ(shortSource.error, "line 3: not enough elements in C for A (2 < 4)");
}

TEST(Assign, PinDrivesWithStrengthsAndDelays) {
    ScriptRun run;
    runScript(run, "PIN P, Q, R, S, U, V, W\n"
                   "P = 1\nQ = SHI\nR = 0 AFTER 5n, 7n\nS = 1 AFTER 5n, 7n\nU = FLT AFTER 5n, 7n\n"
                   "V = WLO AFTER 3n\nW = 1 AT -1\n",
                   [](TestHost& host) { host.now = 1e-6; });
    ASSERT_TRUE(run.ok) << run.error;
    const Drives d = drivesOf(run);
    // W is in this list because AT -1 lies in the past and drives at once.
    EXPECT_EQ(d.now, (std::vector<Drive>{{1e-6, 0, 6}, {1e-6, 1, 1}, {1e-6, 6, 6}}));
    ASSERT_EQ(d.delayed.size(), 4u);
    // With two times, driving 1 uses the first and driving 0 or FLT the second: R = 0 waits 7 ns,
    // S = 1 waits 5 ns and U = FLT waits 7 ns. A single time serves any level.
    const std::pair<double, int> expected[] = {{7 * kNs, 5}, {5 * kNs, 6}, {7 * kNs, 2}, {3 * kNs, 3}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(d.delayed[i].first, expected[i].first, 1e-15) << i;
        EXPECT_EQ(d.delayed[i].second, expected[i].second) << i;
    }
}

TEST(Assign, AtDrivesMeasureFromScriptTime) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("PIN P\nP = 1 AT 3u\nP = 0 AT SQRT(-1)\n", run.error)) << run.error;
    run.host.now = 1e-6;
    ASSERT_EQ(runFromTop(run, EventIds::Boot), 0) << run.error;
    const auto& drives = run.part().runDrives();
    ASSERT_EQ(drives.size(), 2u);
    // AT names an absolute time, so 3 us asked for at 1 us leaves a delay of 2 us.
    EXPECT_NEAR(drives[0].delay, 2e-6, 1e-18);
    EXPECT_EQ(static_cast<int>(drives[0].code), 6);
    EXPECT_EQ(drives[1].delay, 0);  // a time that is not a number drives at once
}

// The lowest pin of the range takes bit 0, whichever way the range is written: 165 is 10100101 in
// binary, so pins 0, 2, 5 and 7 go high, and D[4..3] = 2 raises pin 4. A single pin also takes bit
// 0, so D[2] = 2 drives low. A strength such as WHI goes to every pin unchanged, not-a-number
// drives low, and 1e300 drives both pins high although its low bits are zero.
TEST(Assign, BusRuleSpreadsBitsOverPins) {
    const struct {
        const char* statement;
        std::vector<Drive> drives;
    } cases[] = {
        {"D = 165", {{0, 0, 6}, {0, 1, 5}, {0, 2, 6}, {0, 3, 5}, {0, 4, 5}, {0, 5, 6}, {0, 6, 5}, {0, 7, 6}}},
        {"D[3..4] = 3", {{0, 3, 6}, {0, 4, 6}}},
        {"D[4..3] = 2", {{0, 3, 5}, {0, 4, 6}}},
        {"D[2] = 2", {{0, 2, 5}}},
        {"D[6..7] = -1", {{0, 6, 6}, {0, 7, 6}}},
        {"D = WHI", {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}, {0, 3, 4}, {0, 4, 4}, {0, 5, 4}, {0, 6, 4}, {0, 7, 4}}},
        {"D[0..1] = SQRT(-1)", {{0, 0, 5}, {0, 1, 5}}},
        {"D[0..1] = 1e300", {{0, 0, 6}, {0, 1, 6}}},
    };
    for (const auto& c : cases) {
        ScriptRun run;
        runScript(run, std::string("PIN D[0..7]\n") + c.statement + "\n");
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.host.drives, c.drives) << c.statement;
    }
}

TEST(Assign, BoolArrayTakesSignBitPastSixtyFourAndPinPreviousLevels) {
    ScriptRun run;
    runScript(run, "PIN D[2]\nBOOL B[0..65], C[2]\nB = -2\nC = D\n"
                   "PRINT B[0]; B[1]; B[63]; B[64]; B[65]; \" \"; C[0] = POSEDGE; C[1] = TT; \" \"; C[1]\n",
                   [](TestHost& host) {
                       // Settling makes the levels so far the previous ones. Pin 1 is then steady
                       // high and reads as TT, while pin 0 falls and rises again afterwards and
                       // reads as POSEDGE. C = D must carry that difference into the BOOL array.
                       host.setPin(0, 0);
                       host.setPin(0, 1);  // rose
                       host.setPin(1, 1);
                       host.settlePins();
                       host.setPin(0, 0);
                       host.setPin(0, 1);
                   });
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.log(), (std::vector<std::string>{"01111 11 1"}));
}

TEST(Assign, NodeOutputsRampAndAskForTimepoints) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("NODE V(OUT)\nFLOAT X\n"
                                   "ON EVENT 1\n OUT = 5 AFTER 1m\nENDON\n"
                                   "ON EVENT 2\n OUT = 3\nENDON\n"
                                   "ON EVENT 3\n OUT = 4 AT 10m\nENDON\n"
                                   "X = OUT\n",
                                   run.error))
        << run.error;
    Runtime& rt = run.rt();
    rt.host = &run.host;
    // Runs the whole script at time t and returns OUT as X sampled it. Event 0 matches none of the
    // ON EVENT blocks, so it samples without assigning.
    auto at = [&](double t, int event) {
        run.host.now = t;
        EXPECT_EQ(runFromTop(run, event), 0) << run.error;
        return cellNamed(rt, "X").number;
    };
    EXPECT_EQ(at(0, 1), 0);
    EXPECT_EQ(run.host.breaks, (std::vector<double>{1e-3}));
    EXPECT_DOUBLE_EQ(at(0.5e-3, 0), 2.5);
    EXPECT_DOUBLE_EQ(at(0.5e-3, 1), 2.5);  // the same target again: the ramp goes on
    // A restarted ramp would have asked for a second timepoint at 1.5 ms.
    EXPECT_EQ(run.host.breaks.size(), 1u);
    EXPECT_DOUBLE_EQ(at(2e-3, 0), 5);
    EXPECT_EQ(at(2e-3, 2), 3);              // no timing: at once
    EXPECT_DOUBLE_EQ(at(6e-3, 3), 3);
    // The ramp starts from the present 3 V at 6 ms and ends at 4 V at 10 ms, so 8 ms is halfway,
    // at 3.5.
    EXPECT_DOUBLE_EQ(at(8e-3, 0), 3.5);
    EXPECT_EQ(run.host.breaks.back(), 10e-3);
    run.part().trialMode = true;            // trials place no timepoints
    run.part().timeOverride = 11e-3;
    // Event 1 asks for 5 while the output stands at 4, so this is a new target that would place a
    // timepoint outside a trial. The count stays at the two from 1 ms and 10 ms.
    at(11e-3, 1);
    EXPECT_EQ(run.host.breaks.size(), 2u);
}

}  // namespace
}  // namespace velmo::testing
