/*
 * Runs small scripts and compares what they print, or the error they stop with, to check the
 * built-in functions, the random numbers, the clock names and the calendar. The first tests hand
 * expectPrinted an optional setup line and pairs of expression and expected text, so an expected
 * failure sits in the same table as a value. The others keep a ScriptRun, because they also set
 * the host's time or look into the runtime. Such settings have to be in place before the script
 * runs.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "tests/interpreter/script_run.h"

namespace velmo::testing {
namespace {

// Numbers print with ten significant digits. INT cuts toward zero, ROUND takes halves away from
// zero and FRAC keeps the sign. SQRT(-1) is NaN: it equals nothing, and MIN and MAX pass over it
// for the other argument.
TEST(Builtins, Mathematics) {
    expectPrinted("", {
        {"ABS(-2.5)", "2.5"}, {"SQRT(16)", "4"}, {"SQRT(-1) = 0", "0"}, {"SIN(0)", "0"}, {"COS(0)", "1"},
        {"TAN(0)", "0"}, {"ASIN(1)", "1.570796327"}, {"ACOS(1)", "0"}, {"ATAN(1)", "0.7853981634"},
        {"EXP(1)", "2.718281828"}, {"LOG(1)", "0"}, {"LOG(0)", "-inf"}, {"LOG10(1000)", "3"},
        {"INT(-2.7)", "-2"}, {"INT(2.5)", "2"}, {"ROUND(2.5)", "3"}, {"ROUND(-2.5)", "-3"},
        {"FRAC(2.5)", "0.5"}, {"FRAC(-2.75)", "-0.75"}, {"MIN(3, 2)", "2"}, {"MAX(3, 2)", "3"},
        {"MIN(SQRT(-1), 4)", "4"}, {"MAX(4, SQRT(-1))", "4"}, {"POW(2, 40)", "1.099511628e+12"},
        {"DEG(PI)", "180"}, {"RAD(180)", "3.141592654"}, {"LIMIT(5, 0, 3)", "3"}, {"LIMIT(-1, 0, 3)", "0"},
        {"LIMIT(2, 0, 3)", "2"},
    });
}

// Positions count from 1. A start below 1, or NaN, becomes 1 without shortening the count, so
// SUBSTR(S, 0, 2) is HE and not H. CHR keeps the low eight bits: 321 - 256 = 65 gives A, and -1
// gives 255.
TEST(Builtins, StringFunctions) {
    expectPrinted("STRING S = \"HELLO\"", {
        {"LEN(S)", "5"}, {"LEN(\"\")", "0"}, {"ASC(\"A\")", "65"}, {"ASC(\"\")", "0"}, {"ASC(CHR(200))", "200"},
        {"CHR(65) + CHR(321)", "AA"}, {"LEN(CHR(0))", "1"}, {"ASC(CHR(0))", "0"}, {"ASC(CHR(-1))", "255"},
        {"ASC(CHR(SQRT(-1)))", "0"}, {"LEN(CHR(1e300))", "1"},
        {"SUBSTR(S, 2)", "ELLO"}, {"SUBSTR(S, 2, 3)", "ELL"}, {"SUBSTR(S, 0, 2)", "HE"},
        {"SUBSTR(S, 4, 99)", "LO"}, {"\"[\" + SUBSTR(S, 2, 0) + \"]\"", "[]"},
        {"\"[\" + SUBSTR(S, 2, -1) + \"]\"", "[]"}, {"\"[\" + SUBSTR(S, 6) + \"]\"", "[]"},
        {"SUBSTR(S, -1e300, 1e300)", "HELLO"}, {"\"[\" + SUBSTR(S, 1e300) + \"]\"", "[]"},
        {"SUBSTR(S, SQRT(-1), 2)", "HE"},
    });
}

// ADC scales by 2^bits and clamps to the top code: 2.5 / 5 * 256 = 128, while 6 V stops at 255.
// The bit count itself is held to 1 ... 32, hence 1 for 0 bits and 4294967295 for 40. BCD(59) is
// hex 59, which is 89.
TEST(Builtins, Converters) {
    expectPrinted("", {
        {"ADC(2.5, 5, 8)", "128"}, {"ADC(6, 5, 8)", "255"}, {"ADC(-1, 5, 8)", "0"}, {"ADC(1, 0, 8)", "0"},
        {"ADC(5, 5, 40)", "4294967295"}, {"ADC(5, 5, 0)", "1"},
        {"DAC(255, 5, 8)", "4.98046875"}, {"DAC(300, 5, 8)", "4.98046875"}, {"DAC(-3, 5, 8)", "0"},
        {"BCD(59)", "89"}, {"BCD(-59.9)", "89"}, {"BIN(89)", "59"}, {"BIN(10)", "10"},
        // 1e300 saturates to 18446744073709551615, of which 16 digits fit in 64 bits.
        {"BCD(1e300)", "7.441080417e+18"}, {"BCD(SQRT(-1))", "0"},
        {"BIT(5, 0)", "1"}, {"BIT(5, 1)", "0"}, {"BIT(5, 99)", "0"}, {"BIT(5, 63)", "0"}, {"BIT(-1, 63)", "1"},
        {"BIT(-1, -5)", "1"}, {"BIT(SQRT(-1), 0)", "0"},
    });
}

TEST(Builtins, ArgumentErrors) {
    expectPrinted("", {
        {"ABS(\"x\")", "line 3: ABS needs a number"}, {"LEN(5)", "line 3: LEN needs a string"},
        {"SUBSTR(5, 1)", "line 3: SUBSTR needs a string"}, {"SUBSTR(\"A\", \"1\")", "line 3: SUBSTR needs a number"},
        {"MIN(1)", "line 3: MIN takes 2 argument(s)"}, {"MAX()", "line 3: MAX takes 2 argument(s)"},
        {"SUBSTR(\"A\")", "line 3: SUBSTR takes 2 or 3 argument(s)"}, {"ABS(1, 2)", "line 3: ABS takes 1 argument(s)"},
        {"LIMIT(1, 2)", "line 3: LIMIT takes 3 argument(s)"},
        // Arguments are evaluated left to right and the first failure wins.
        {"POW(1 / 0, \"x\")", "line 3: division by zero"}, {"POW(\"x\", 1 / 0)", "line 3: POW needs a number"},
    });
}

TEST(Builtins, RandomFollowsItsSeed) {
    ScriptRun run;
    // 32768 AND 0x7FFF is 0, so that seed repeats the first draw of SEED 0; -1 masks to 32767 and
    // starts from state 32768.
    runScript(run, "PIN P\nSEED 0\nPRINT RANDOM\nPRINT RANDOM\nSEED 32768\nPRINT RANDOM\nSEED -1\nPRINT RANDOM\n"
                   "SEED \"x\"\nPRINT RANDOM\nSEED SQRT(-1)\nPRINT RANDOM\n");
    ASSERT_TRUE(run.ok) << run.error;
    // SEED x makes the state (x AND 0x7FFF) + 1; a string or NaN seeds as 0.
    EXPECT_EQ(run.log(), (std::vector<std::string>{"42", "176", "42", "8742", "42", "42"}));
    // The last number drawn is also the state kept for the next draw.
    EXPECT_EQ(run.rt().script.randomSeed, 42u);
}

TEST(Builtins, TimeAndScale) {
    ScriptRun run;
    runScript(run, "PIN P\nPRINT TIME; \" \"; REALTIME; \" \"; EVTTIME; \" \"; TDSCALE\n", [](TestHost& host) {
        host.now = 1.5e-3;
        host.scale = 2;
    });
    ASSERT_TRUE(run.ok) << run.error;
    // The scale of 2 shows in TDSCALE alone; the three times are the host's now, unscaled.
    EXPECT_EQ(run.log(), (std::vector<std::string>{"0.0015 0.0015 0.0015 2"}));
}

TEST(Builtins, CalendarStartsAtBootAndAdvancesWithScriptTime) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile("PIN P\nPRINT YEAR; \"-\"; MONTH; \"-\"; DAY; \" \"; HOUR; \":\"; MINUTE; "
                                   "\":\"; SECOND; \" \"; WEEKDAY\n", run.error));
    std::tm local{};  // 2021-03-07, a Sunday, 13:45:30 local time
    // tm_year counts from 1900 and tm_mon from 0, so 121 and 2 mean March 2021.
    local.tm_year = 121;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 30;
    // A negative value lets mktime work out whether daylight saving applies.
    local.tm_isdst = -1;
    run.rt().bootTime = static_cast<int64_t>(std::mktime(&local));
    // 30 + 29 gives second 59; rounding 29.9 up would roll the clock over to 13:46:00.
    run.host.now = 29.9;  // 29 whole seconds later
    ASSERT_EQ(runFromTop(run, EventIds::Boot), 0) << run.error;
    EXPECT_EQ(run.log(), (std::vector<std::string>{"2021-3-7 13:45:59 7"}));
}

}  // namespace
}  // namespace velmo::testing
