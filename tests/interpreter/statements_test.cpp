/*
 * Checks statements by the lines they log, the error they stop with and the callbacks, drives and
 * run state they leave behind. Most tests give tables to expectRuns, which boots every script
 * through runScript and thereby also against the tree walk. Tests that need a certain clock, event
 * or internal state compile the script and start it with runFromTop, and a suspended run is
 * continued with runProgram. Both return 0 for a finished run, 1 for a suspended one and -1 for a
 * run error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/interpreter/script_run.h"

namespace velmo::testing {
namespace {

using Lines = std::vector<std::string>;

struct Case {
    std::string script;     // the part's statements after "PIN P"
    Lines log;              // lines it prints at boot
    const char* error;      // run error, "" for none
};

void expectRuns(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ScriptRun run;
        runScript(run, std::string("PIN P\n") + c.script + "\n");
        // A script that does not compile ends the helper, so the cases after it in the same table
        // are not run.
        ASSERT_TRUE(run.compiled) << run.error << "\n" << c.script;
        EXPECT_EQ(run.log(), c.log) << c.script;
        EXPECT_EQ(run.ok ? "" : run.error, std::string(c.error)) << c.script;
    }
}

TEST(Statements, PrintSeparatorsAndOpenLines) {
    // A semicolon joins items directly and a comma puts a space between them. At the end of a
    // statement either one only keeps the line open: "A", followed by another PRINT gives "AB"
    // without a space. A bare PRINT closes an open line, or logs an empty one when none is open.
    expectRuns({
        {"PRINT \"A\";\nPRINT \"B\"", {"AB"}, ""},
        {"PRINT \"A\", \"B\"; 1, 2 / 3", {"A B1 0.6666666667"}, ""},
        {"PRINT \"A\",\nPRINT \"B\"", {"AB"}, ""},
        {"PRINT\nPRINT \"A\";\nPRINT", {"", "A"}, ""},
        {"PRINT \"100%\"", {"100%"}, ""},
        // A failing item prints nothing of its statement, and the open line stays.
        {"PRINT \"A\";\nPRINT \"B\"; 1 / 0", {}, "line 3: division by zero"},
    });
}

TEST(Statements, ForLoops) {
    expectRuns({
        {"INT I\nFOR I = 1 TO 3 : PRINT I; : NEXT\nPRINT \" \"; I", {"123 4"}, ""},
        {"INT I\nFOR I = 1 TO 0\nPRINT I\nNEXT\nPRINT I", {"1", "2"}, ""},
        {"INT I\nFOR I = 3 TO 1 STEP -1 : PRINT I; : NEXT\nPRINT \" \"; I", {"321 0"}, ""},
        {"FLOAT X\nFOR X = 0 TO 1 STEP 0.25 : PRINT X; \" \"; : NEXT\nPRINT", {"0 0.25 0.5 0.75 1 "}, ""},
        {"INT I\nFOR I = 1 TO 5 STEP 0.0\nNEXT", {}, "line 4: FOR STEP is zero"},
        {"INT I\nFOR I = 1 TO 5 STEP \"2\"\nNEXT", {}, "line 4: FOR STEP is zero"},
        {"INT I\nFOR I = 1 TO \"9\" : PRINT I; : NEXT\nPRINT", {"1"}, ""},
        {"INT I, N = 5\nFOR I = 1 TO N : N = 3 : PRINT I; : NEXT\nPRINT", {"123"}, ""},
        {"INT I\nFOR I = 1 TO 5 STEP SQRT(-1) : PRINT I; : NEXT\nPRINT", {"1"}, ""},
        // The INT loop variable truncates each step: 1 + 0.5 stays 1 for ever.
        {"INT I\nFOR I = 1 TO 2 STEP 0.5\nNEXT", {}, "line 4: script ran too long without WAIT / SLEEP (endless loop?)"},
    });
}

TEST(Statements, SwitchMatchesByValueEquality) {
    // Matching follows the = operator: the string "1" equals 1, NaN matches nothing, and POSEDGE
    // equals FT but not 1. Labels are evaluated only while a match is being sought, so CASE 1 / 0
    // fails in SWITCH 2 but is passed over when SWITCH 1 falls through it.
    expectRuns({
        {"STRING S = \"1\"\nSWITCH S\nCASE 2: PRINT \"two\"\nCASE 1: PRINT \"one\"\nENDSW", {"one"}, ""},
        {"SWITCH 3\nCASE 1: PRINT \"one\"\nDEFAULT: PRINT \"other\"\nENDSW\nPRINT \"after\"", {"other", "after"}, ""},
        {"SWITCH 3\nCASE 1: PRINT \"one\"\nENDSW\nPRINT \"after\"", {"after"}, ""},
        {"STRING S = \"x\"\nSWITCH S\nCASE \"y\": PRINT \"y\"\nDEFAULT: PRINT \"other\"\nENDSW\nPRINT \"after\"",
         {"other", "after"}, ""},
        {"STRING S = \"x\"\nSWITCH S\nCASE \"y\": PRINT \"y\"\nENDSW\nPRINT \"after\"", {"after"}, ""},
        // Bodies follow one another: the first match falls through the rest.
        {"SWITCH 1\nCASE 1: PRINT \"a\"\nCASE 1 / 0: PRINT \"b\"\nENDSW", {"a", "b"}, ""},
        {"SWITCH 2\nCASE 1 / 0: PRINT \"a\"\nENDSW", {}, "line 3: division by zero"},
        {"SWITCH SQRT(-1)\nCASE SQRT(-1): PRINT \"nan\"\nDEFAULT: PRINT \"none\"\nENDSW", {"none"}, ""},
        {"SWITCH POSEDGE\nCASE 1: PRINT \"one\"\nCASE FT: PRINT \"edge\"\nENDSW", {"edge"}, ""},
    });
}

TEST(Statements, ReadTakesDataInOrder) {
    // An error inside an item names the line of the DATA, while reading past the end names the
    // line of the READ. DATA REPEAT starts over at the first item, so the third READ of 1, 2
    // yields 1; with no items at all it still fails.
    expectRuns({
        {"INT A, B\nSTRING S\nDATA 1, 2.7, \"x\"\nREAD A, B, S\nPRINT A; B; S", {"12x"}, ""},
        {"INT A\nDATA 1, 2\nREAD A, A, A", {}, "line 4: READ past the end of the DATA"},
        {"INT A\nREAD A", {}, "line 3: READ past the end of the DATA"},
        {"INT A\nDATA REPEAT\nREAD A", {}, "line 4: READ past the end of the DATA"},
        {"INT A\nDATA 1, 2\nDATA REPEAT\nREAD A, A, A\nPRINT A", {"1"}, ""},
        {"INT A\nDATA 1, 2\nREAD A, A\nRESTORE\nREAD A\nPRINT A", {"1"}, ""},
        // Items are expressions evaluated by READ, so they see the variables now.
        {"INT A, B = 4\nDATA B * 2, \"s\"\nREAD A\nPRINT A\nREAD A", {"8"}, "line 6: cannot assign a string to A"},
        {"INT A\nDATA 1 / 0\nREAD A", {}, "line 3: division by zero"},
    });
}

TEST(Statements, SeedAbortAndEnd) {
    // Control characters in an ABORT text appear as \x0a and \x00, which keeps the message on one
    // line.
    expectRuns({
        {"ABORT \"bad\"", {}, "line 2: ABORT bad"},
        {"ABORT 2 / 3", {}, "line 2: ABORT 0.6666666667"},
        {"ABORT \"two\\nlines\" + CHR(0)", {}, "line 2: ABORT two\\x0alines\\x00"},
        {"PRINT \"a\"\nEND\nPRINT \"b\"", {"a"}, ""},
        {"SEED 0\nPRINT RANDOM", {"42"}, ""},
    });
}

TEST(Statements, MapOnBranchesByPropertyAtBootOnly) {
    const char* script = "PIN P\nMAP ON MODE\nCASE fast: PRINT \"F\"\nBREAK\nCASE SLOW: PRINT \"S\"\nBREAK\n"
                         "DEFAULT: PRINT \"D\"\nENDMAP\nPRINT \"end\"\n";
    // Property values and CASE names match regardless of upper or lower case on either side. The
    // null entry leaves the property unset, which must lead to DEFAULT.
    const std::pair<const char*, Lines> cases[] = {
        {"Fast", {"F", "end"}}, {"slow", {"S", "end"}}, {"medium", {"D", "end"}}, {nullptr, {"D", "end"}},
    };
    for (const auto& [mode, lines] : cases) {
        ScriptRun run;
        // runScript calls this once for each of its two hosts, so both boots see the same
        // property. The named copy is needed because a structured binding cannot be captured
        // directly before C++20.
        runScript(run, script, [mode = mode](TestHost& host) {
            if (mode != nullptr) host.properties["MODE"] = mode;
        });
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.log(), lines) << (mode ? mode : "(none)");
        // For an event other than boot the whole MAP block is skipped, DEFAULT included, so this
        // run adds just the one line "end".
        ASSERT_EQ(runFromTop(run, EventIds::Input), 0);
        EXPECT_EQ(run.log().back(), "end");
        EXPECT_EQ(run.log().size(), lines.size() + 1);
    }
}

TEST(Statements, CallbacksAndTimersScheduleDigitalCallbacks) {
    ScriptRun run;
    runScript(run, "PIN P\nINT N = 7\n"
                   "CALLBACK AFTER 1\nCALLBACK 5 AFTER 1e-3 EVERY 2e-3\nCALLBACK N AT 0.5\n"
                   "CALLBACK 5 AT 0.1\nTIMER 9 AFTER 1e-3\nTIMER 9 AFTER 2e-3\n",
              [](TestHost& host) { host.now = 2; });
    ASSERT_TRUE(run.ok) << run.error;
    // Six statements leave five callbacks, because the second TIMER 9 finds its id already armed
    // and schedules nothing.
    ASSERT_EQ(run.host.callbacks.size(), 5u);
    // The clock stands at 2, so AFTER 1 gives 3 and AFTER 1e-3 gives 2.001. The AT times 0.5 and
    // 0.1 have passed and become 2. A CALLBACK without an id is scheduled as -4.
    const std::pair<double, int> expected[] = {{3, -4}, {2.001, 5}, {2, 7}, {2, 5}, {2.001, 9}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(run.host.callbacks[i].time, expected[i].first) << i;
        EXPECT_EQ(run.host.callbacks[i].id, expected[i].second) << i;
    }
    // The later CALLBACK 5 has no EVERY: the period is gone. TIMER 9 armed once.
    EXPECT_TRUE(run.part().timers.periodOf.empty());
    EXPECT_EQ(run.part().timers.armedTimers, (std::set<int32_t>{9}));
}

TEST(Statements, CallbackIdsAndPeriodsAreChecked) {
    // The id is truncated before the range check, so 16777215.9 passes as 16777215. NaN must fail
    // both checks, for the id and for the period.
    expectRuns({
        {"CALLBACK 0 AFTER 1", {}, "line 2: callback id must be between 1 and 16777215"},
        {"CALLBACK 16777216 AFTER 1", {}, "line 2: callback id must be between 1 and 16777215"},
        {"CALLBACK 1e300 AFTER 1", {}, "line 2: callback id must be between 1 and 16777215"},
        {"CALLBACK SQRT(-1) AFTER 1", {}, "line 2: callback id must be between 1 and 16777215"},
        {"TIMER -4 AFTER 1", {}, "line 2: callback id must be between 1 and 16777215"},
        {"CALLBACK 3 AFTER 1 EVERY 0", {}, "line 2: EVERY period must be positive"},
        {"CALLBACK 3 AFTER 1 EVERY -1", {}, "line 2: EVERY period must be positive"},
        {"CALLBACK 3 AFTER 1 EVERY SQRT(-1)", {}, "line 2: EVERY period must be positive"},
        {"CALLBACK 16777215.9 AFTER 1", {}, ""},
    });
}

// A script with NODE in place of PIN keeps its timers in its own queue and asks the host for time
// points instead of callbacks.
TEST(Statements, TimersInAnalogueModeQueueAndAskForTimepoints) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("NODE V(OUT)\nCALLBACK 3 AFTER 1m\nTIMER 4 AT 0.5m\n", run.error)) << run.error;
    run.host.now = 1e-3;
    ASSERT_EQ(runFromTop(run, EventIds::Boot), 0) << run.error;
    // With the clock at 1e-3, AFTER 1m is due at 2e-3, and AT 0.5m is already past and moves up to
    // 1e-3. The multimap sorts by time, whereas the host's breaks keep the order of the
    // statements.
    EXPECT_EQ(run.part().timers.analogTimers, (std::multimap<double, int32_t>{{2e-3, 3}, {1e-3, 4}}));
    EXPECT_EQ(run.host.breaks, (std::vector<double>{2e-3, 1e-3}));
    EXPECT_TRUE(run.host.callbacks.empty());
}

TEST(Statements, WaitAndSleepSuspendAfterThemselves) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("PIN P\nWAIT EI_INPUT\nWAIT\nSLEEP FOR 1m\nSLEEP EI_INPUT UNTIL 0.5\n"
                                   "SLEEP FOR -1\n",
                                   run.error));
    Runtime& rt = run.rt();
    run.host.now = 1;
    EXPECT_EQ(runFromTop(run, EventIds::Boot), 1);
    EXPECT_EQ(rt.runState, RunState::Waiting);
    EXPECT_EQ(rt.waitFilter, EventIds::Input);
    // The position is already behind the WAIT when the run stops; otherwise the next runProgram
    // would suspend on the same statement again.
    EXPECT_EQ(rt.pc, 1);
    ASSERT_EQ(runProgram(rt), 1);
    // A bare WAIT has to clear the filter left by the WAIT before it.
    EXPECT_EQ(rt.waitFilter, 0);
    // Starting from the largest serial makes the next SLEEP wrap. The ids then run from
    // 0x10000000, well above the 16777215 that a script may use, so a wake-up cannot be mistaken
    // for a script's own callback.
    run.part().sleepSerial = std::numeric_limits<int32_t>::max();  // the serial wraps
    ASSERT_EQ(runProgram(rt), 1);
    EXPECT_EQ(rt.runState, RunState::Sleeping);
    // A SLEEP that names no event filters on Callback, the event that its own wake-up brings.
    EXPECT_EQ(rt.sleepFilter, EventIds::Callback);
    ASSERT_EQ(runProgram(rt), 1);
    EXPECT_EQ(rt.sleepFilter, EventIds::Input);
    ASSERT_EQ(runProgram(rt), 1);
    // Only the three SLEEPs schedule a callback; the two WAITs rely on events alone.
    ASSERT_EQ(run.host.callbacks.size(), 3u);
    EXPECT_DOUBLE_EQ(run.host.callbacks[0].time, 1.001);
    EXPECT_EQ(run.host.callbacks[0].id, 0x10000000);
    EXPECT_EQ(run.host.callbacks[1].time, 1);  // UNTIL a past time: at once
    EXPECT_EQ(run.host.callbacks[1].id, 0x10000001);
    // SLEEP FOR -1 is due at the current time 1, not at 0.
    EXPECT_EQ(run.host.callbacks[2].time, 1);
    EXPECT_EQ(runProgram(rt), 0);
}

TEST(Statements, SendHandsCharactersToTheUart) {
    expectRuns({{"SEND 1", {}, "line 2: SEND needs a UART block (UART TX, RX BAUD ...)"}});
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("PIN TX, RX\nUART TX, RX BAUD 10\nSEND 511; \"U\"\n", run.error)) << run.error;
    // runFromTop leaves out the boot's initial values, so the bit time is set by hand to 1 / 10 s,
    // matching BAUD 10.
    run.part().buses.uart.bitTime = 0.1;
    ASSERT_EQ(runFromTop(run, EventIds::Boot), 0) << run.error;
    // 511 masked to 8 bits is 255: low start bit, then high to the stop bit.
    // "U" (0x55) alternates every bit: ten changes.
    const auto& drives = run.part().runDrives();
    // A frame is a start bit, eight data bits and a stop bit, 1.0 s in all. The first character
    // makes two changes, at 0 and 0.1. The second starts at 1.0 and changes at every bit up to its
    // stop bit at 1.9, which gives 2 + 10 = 12 drives.
    ASSERT_EQ(drives.size(), 12u);
    EXPECT_EQ(static_cast<int>(drives[0].code), 0);
    EXPECT_EQ(static_cast<int>(drives[1].code), 1);
    EXPECT_NEAR(drives[1].delay, 0.1, 1e-12);
    EXPECT_NEAR(drives[2].delay, 1.0, 1e-12);
    EXPECT_NEAR(drives[11].delay, 1.9, 1e-12);
}

TEST(Statements, RunsEndAfterTwoMillionStatements) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("PIN P\nINT N\nAGAIN: N = N + 1\nGOTO AGAIN\n", run.error)) << run.error;
    EXPECT_EQ(runFromTop(run, EventIds::Boot), -1);
    EXPECT_EQ(run.error, "line 3: script ran too long without WAIT / SLEEP (endless loop?)");
    // Every jump counts: 1,000,000 rounds of two statements, and the next
    // assignment is stopped before it runs.
    EXPECT_EQ(cellNamed(run.rt(), "N").number, 1000000);
    // The count stays exactly at the limit, because the statement that is refused is not added to
    // it.
    EXPECT_EQ(run.rt().stepCount, kMaxStatementsPerRun);
}

// The 2,000,000th statement runs, whatever little work it does, and the
// next one is stopped, wherever the lines break: the loop makes 1,999,997
// statements, so that after two assignments the PRINT is the 2,000,000th
// and after one the 1,999,999th. A written text of 32 characters, read and printed, is a
// statement's worth of work, and does count.
TEST(Statements, TheTwoMillionthStatementRunsAndTheNextDoesNot) {
    // Each round counts the assignment, the IF and the GOTO, but the last round has no GOTO:
    // 666,666 * 3 - 1 = 1,999,997.
    const std::string loop = "AGAIN: N = N + 1\nIF N < 666666 THEN GOTO AGAIN\n";
    const std::string wide(32, 'w');
    // After two assignments the count is 1,999,999, so a short PRINT is the last statement to run
    // and M = 3 is refused. The wide text costs one more: it would reach 2,000,001 there and logs
    // nothing, but after a single assignment it ends exactly on 2,000,000 and runs. The second
    // case moves the line breaks to show that they do not affect the count.
    expectRuns({
        {"INT N, M\nM = 1 : M = 2\n" + loop + "PRINT \"reached\"\nM = 3", {"reached"},
         "line 7: script ran too long without WAIT / SLEEP (endless loop?)"},
        {"INT N, M\nM = 1\nM = 2\n" + loop + "PRINT \"reached\" : M = 3", {"reached"},
         "line 7: script ran too long without WAIT / SLEEP (endless loop?)"},
        {"INT N, M\nM = 1\n" + loop + "PRINT \"reached\"\nM = 3", {"reached"}, ""},
        {"INT N, M\nM = 1 : M = 2\n" + loop + "PRINT \"" + wide + "\"", {},
         "line 6: script ran too long without WAIT / SLEEP (endless loop?)"},
        {"INT N, M\nM = 1\n" + loop + "PRINT \"" + wide + "\"", {wide}, ""},
    });
}

}  // namespace
}  // namespace velmo::testing
