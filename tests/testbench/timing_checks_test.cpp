// The digital timing checks as a part author writes them, on an AND gate
// with a 3 ns delay clocked at 10 MHz, and the exact verdicts.
#include <gtest/gtest.h>

#include "bench_fixture.h"

namespace velmo::testing {
namespace {

const char* const kGate = "PIN A, B, Y\nNPROP TPD = 1n\nY = A & B AFTER TPD\n";
const std::string kBench = ".tran 1u\nXU1 s.velmo A=a B=b Y=y PARAMS: TPD=3n\n.clock a 100n\n.pattern b 0 1 500n 0\n";

TEST_F(BenchTest, TimingChecksMeasureEveryInstance) {
    const struct {
        const char* check;
        const char* verdict;
    } cases[] = {
        {".check period a MIN=99n MAX=101n", "pass: period of a from 0s to 1us"},
        {".check period a falling MAX=99n", "FAIL: period of a from 0s to 1us: expected at most 99ns, got 100ns at 150ns"},
        {".check freq a MIN=9.9MEG MAX=10.1MEG", "pass: frequency of a from 0s to 1us"},
        {".check freq a MIN=11MEG", "FAIL: frequency of a from 0s to 1us: expected at least 1.1e+07Hz, got 1e+07Hz at 100ns"},
        {".check duty a MIN=0.45 MAX=0.55", "pass: duty of a from 0s to 1us"},
        {".check width y high MIN=50n MAX=50n TO 500n", "pass: high width of y from 0s to 500ns"},
        {".check width y low MIN=60n", "FAIL: low width of y from 0s to 1us: expected at least 60ns, got 50ns at 103ns"},
        {".check delay a rising y rising MIN=3n MAX=3n", "pass: delay from a to y from 0s to 1us"},
        {".check delay a edge y edge MAX=2n", "FAIL: delay from a to y from 0s to 1us: expected at most 2ns, got 3ns at 53ns"},
        // After 500 ns B holds Y low: no edge of Y answers A's.
        {".check delay a rising y rising MAX=5n FROM 600n", "FAIL: delay from a to y from 600ns to 1us: expected at most 5ns, got none measured in the window"},
        {".check nolog \"broken\"", "pass: no log \"broken\""},
        // B changes at 500 ns, with a rising edge of A: no setup time before
        // it; 50 ns after A's falling edge at 450 ns and 50 ns before the
        // next at 550 ns.
        {".check setup b a rising 40n", "FAIL: setup of b to a from 0s to 1us: expected at least 40ns, got 0s at 500ns"},
        {".check setup b a falling 40n", "pass: setup of b to a from 0s to 1us"},
        {".check hold b a falling 40n", "pass: hold of b to a from 0s to 1us"},
        {".check hold b a falling 60n", "FAIL: hold of b to a from 0s to 1us: expected at least 60ns, got 50ns at 500ns"},
        {".check period y MAX=200n FROM 600n", "FAIL: period of y from 600ns to 1us: expected at most 200ns, got none measured in the window"},
    };
    for (const auto& c : cases) {
        const Run r = run(kGate, kBench + c.check + "\n");
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), std::string("b.cir:5: ") + c.verdict) << c.check;
    }
}

// A line that must never come fails with the line and its time.
TEST_F(BenchTest, NologFailsOnTheFirstLineThatComes) {
    const Run r = run("PIN A\nON EVENT EI_INPUT\n PRINT \"saw an edge\"\nENDON\n",
                      ".tran 300n\nXU1 s.velmo A=a\n.clock a 100n\n.check nolog match \"saw *\"\n");
    EXPECT_NE(r.out.find("b.cir:4: FAIL: no log match \"saw *\": expected no such line, got \"XU1: saw an edge\" at 0s\n"),
              std::string::npos)
        << r.out;
}

TEST_F(BenchTest, TimingCheckMistakesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {".check period a", "b.cir:5: error: give MIN=, MAX= or both"},
        {".check period a MIN=2n MAX=1n", "b.cir:5: error: MAX is below MIN"},
        {".check width a up MIN=1n", "b.cir:5: error: a width is of HIGH or LOW pulses, not 'up'"},
        {".check delay a sideways y rising MAX=1n", "b.cir:5: error: its edge is RISING, FALLING or EDGE, not 'sideways'"},
        {".check period a TOL=1n", "b.cir:5: error: unknown option tol (MIN= or MAX=)"},
        {".check nolog", "b.cir:5: error: give the log line that must not come, in quotes"},
        {".check period nothere MAX=1n", "b.cir:5: error: "},
        {".check period a MIN=1n =5n", "b.cir:5: error: MIN=VALUE or MAX=VALUE, not '=5n'"},
    };
    for (const auto& [check, message] : cases) {
        const Run r = run(kGate, kBench + check + "\n");
        EXPECT_EQ(r.out.substr(0, std::string(message).size()), message) << check << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 2) << check;
    }
}

}  // namespace
}  // namespace velmo::testing
