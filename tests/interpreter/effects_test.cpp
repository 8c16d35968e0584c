// The interpreter on its own, with a recording stand-in for the part that
// runs it: what a script does outside its cells reaches the part as effect
// calls, in statement order, with the delays and values the statements
// worked out, and a refused effect fails the statement that asked for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/compile.h"
#include "interpreter/interpreter.h"
#include "interpreter/runtime.h"
#include "interpreter/script_effects.h"
#include "lowering/lowering.h"
#include "tests/support/test_host.h"

namespace velmo::testing {
namespace {

// Writes each effect down as one line of text in `calls`, so a test can compare a whole run with a
// list. Questions the script asks, such as the time, a voltage or whether a timer is armed, get
// fixed answers and leave no line.
class RecordedEffects final : public ScriptEffects {
public:
    std::vector<std::string> calls;
    bool refuse = false;   // drive and schedule answer "too many pending"
    // Statements with AT or UNTIL name absolute times, and the delays recorded for them are
    // counted from this one: AT 0.75 becomes 0.25.
    double now = 0.5;

    // No room is left, so every drive comes here.
    bool driveAtRoom(int32_t pin, DriveCode code, double delay) override {
        return record("drive " + std::to_string(pin) + " " + std::to_string(static_cast<int>(code)) + " " + text(delay));
    }
    void logLine(std::string&& line) override { calls.push_back("line " + line); }
    bool schedule(int32_t id, double delay, double period, bool timer) override {
        return record(std::string(timer ? "timer " : "callback ") + std::to_string(id) + " " + text(delay) + " " +
                      text(period));
    }
    // Timer 9 counts as armed already, so a TIMER 9 statement must not reach schedule.
    bool timerArmed(int32_t id) override { return id == 9; }
    void wakeAfter(double delay) override { calls.push_back("wake " + text(delay)); }
    void sendCharacter(int32_t c) override { calls.push_back("send " + std::to_string(c)); }
    double queuedCharacters() override { return 0; }
    double scriptTime() override { return now; }
    double nodeVoltage(int32_t node) override { return 1.25 + node; }
    double outputValue(int32_t output) override { return 10 + output; }
    void setOutput(int32_t output, double value, TimingMode mode, double t) override {
        calls.push_back("output " + std::to_string(output) + " " + text(value) + " " +
                        std::to_string(static_cast<int>(mode)) + " " + text(t));
    }

private:
    static std::string text(double x) {
        char buffer[32];
        // %g keeps six significant digits, which hides the rounding left by subtracting times.
        std::snprintf(buffer, sizeof buffer, "%g", x);
        return buffer;
    }
    // The call is noted even when it is refused, so a test can see that it was made.
    bool record(std::string call) {
        calls.push_back(std::move(call));
        return !refuse;
    }
};

// A compiled script with its own runtime, run without an Engine. The runtime holds the addresses
// of `host` and `effects` in this object, so a Script must stay where it was built.
struct Script {
    std::shared_ptr<Program> program = std::make_shared<Program>();
    std::unique_ptr<Runtime> rt;
    TestHost host;
    RecordedEffects effects;

    explicit Script(const std::string& text) {
        EXPECT_TRUE(compileScript(text, *program)) << text;
        lowerStatements(*program);
        rt = std::make_unique<Runtime>(program);
        rt->host = &host;
        rt->effects = &effects;
    }
    // runProgram's result, the run's error in `error`.
    int run() {
        // The result is 0 when the script ran to its end, 1 when it went to sleep and -1 when it
        // failed.
        const int result = runProgram(*rt);
        error = rt->runError ? messageText(*rt->runError) : "";
        return result;
    }
    std::string error;
};

// Q = 0 AFTER 1m, 2m takes the second time, since the new value is 0. AT 0.25 is already past at
// 0.5 and gives a delay of 0. TIMER 9 leaves no line, and SLEEP UNTIL 0.875 asks to be woken after
// 0.875 - 0.5 = 0.375.
TEST(Effects, ReachThePartInStatementOrder) {
    Script s("PIN P, Q, TX, RX\nUART TX, RX BAUD 9600\nFLOAT V\n"
             "P = 1\nQ = 0 AFTER 1m, 2m\nP = 1 AT 0.75\nQ = 1 AT 0.25\n"
             "PRINT \"t\"; TIME\nCALLBACK 5 AFTER 1m EVERY 2m\nTIMER 7 AT 0.625\nTIMER 9 AFTER 1\n"
             "SEND \"A\"\nSLEEP UNTIL 0.875\n");
    ASSERT_EQ(s.run(), 1) << s.error;
    EXPECT_EQ(s.effects.calls, (std::vector<std::string>{
                                   "drive 0 6 0", "drive 1 5 0.002", "drive 0 6 0.25", "drive 1 6 0",
                                   "line t0.5", "callback 5 0.001 0.002", "timer 7 0.125 0", "send 65",
                                   "wake 0.375"}));
    EXPECT_EQ(s.rt->runState, RunState::Sleeping);
}

TEST(Effects, AnalogueReadsAndOutputsGoThroughThePart) {
    Script s("NODE IN\nNODE V(OUT)\nPRINT IN; \" \"; OUT\nOUT = 3 AFTER 1m\nOUT = 4\n");
    ASSERT_EQ(s.run(), 0) << s.error;
    // Reading IN gives node 0's 1.25 and reading OUT gives output 0's 10. In the output lines the
    // third number is the timing mode, 1 for AFTER and 0 for a plain store, and the last is the
    // delay.
    EXPECT_EQ(s.effects.calls, (std::vector<std::string>{"line 1.25 10", "output 0 3 1 0.001", "output 0 4 0 0"}));
}

TEST(Effects, ARefusedDriveOrTimerFailsItsStatement) {
    // A delayed drive and a callback report the same limit, so both must fail with the same
    // message.
    for (const char* statement : {"P = 1 AFTER 1m", "CALLBACK 2 AFTER 1m"}) {
        Script s(std::string("PIN P\nPRINT \"before\"\n") + statement + "\nPRINT \"after\"\n");
        s.effects.refuse = true;
        EXPECT_EQ(s.run(), -1) << statement;
        EXPECT_EQ(s.error, "line 3: too many callbacks pending (65536 timer events and delayed pin drives)") << statement;
        // The two calls are the "before" line and the refused one; a third would mean that the
        // script ran on to "after".
        EXPECT_EQ(s.effects.calls.size(), 2u) << statement;
    }
}

}  // namespace
}  // namespace velmo::testing
