// .param, {expressions} and .meas as a SPICE user writes them in a bench,
// and the exact lines the run prints.
#include <gtest/gtest.h>

#include "bench_fixture.h"

namespace velmo::testing {
namespace {

// A parameter stands wherever a value does: the stop time, an element's
// value, a part's property, a stimulus's and a check's time.
TEST_F(BenchTest, ParametersStandWhereverAValueDoes) {
    // A half refers to tpd, set earlier on the same line. Input a rises at 20n, so with TPD=3n y
    // falls at 23n. The check at 21.5n still sees 1, which the script's own default of 1n would
    // fail, and the check at 23n sees the new level at the very instant of the change.
    const Run r = run("PIN A, Y\nNPROP TPD = 1n\nY = NOT A AFTER TPD\n",
                      ".param tpd=3n half={tpd/2} edge=20n\n"
                      ".tran {10*edge}\n"
                      "XU1 s.velmo A=a Y=y PARAMS: TPD={tpd}\n"
                      ".pattern a 0 0  {edge} 1\n"
                      ".check at {edge + half} y=1\n"
                      ".check at {edge + tpd} y=0\n"
                      ".check log \"{not substituted in quotes}\" before 1n\n");
    // The log check is meant to fail, because only its failure message shows that the braces
    // inside quotes came through unchanged.
    EXPECT_EQ(r.out,
              "b.cir:5: pass: y at 21.5ns\n"
              "b.cir:6: pass: y at 23ns\n"
              "b.cir:7: FAIL: log \"{not substituted in quotes}\" before 1ns: expected such a line before 1ns, got no "
              "such line\n"
              "2 passed, 1 failed\n");
}

TEST_F(BenchTest, ParameterMistakesNameTheirLine) {
    // Forward and self references get different messages. The column counts from just after the
    // opening brace, so x in {a*x} is column 3.
    const std::pair<const char*, const char*> cases[] = {
        {".param a={b}\n.param b=1\n.tran 1n\n",
         "b.cir:1: error: a: 'b' is used before its .param on line 2; a parameter may use only those defined before it\n"},
        {".param a={a+1}\n.tran 1n\n", "b.cir:1: error: a: 'a' is defined in terms of itself\n"},
        {".param a=1\n.tran {a*x}n\n", "b.cir:2: error: {a*x}: unknown parameter 'x' (column 3)\n"},
        {".param a\n.tran 1n\n", "b.cir:1: error: .param wants NAME=VALUE, e.g. .param tpd=5n, not 'a'\n"},
        {".param 1a=2\n.tran 1n\n", "b.cir:1: error: .param wants NAME=VALUE, e.g. .param tpd=5n, not '1a=2'\n"},
        {".tran {1n\n", "b.cir:1: error: a '{' with no closing '}'\n"},
        {".param a={1/0}\n.tran 1n\n", "b.cir:1: error: a: the expression is not a finite number\n"},
    };
    for (const auto& [bench, message] : cases) {
        const Run r = run("", bench);
        // The whole output is compared, so a mistake must print one error and no tally line.
        EXPECT_EQ(r.out, message) << bench;
        EXPECT_EQ(r.exitCode, 2) << bench;
    }
}

// The results come after the run, as ngspice prints them; one that finds
// nothing fails the bench with the reason; .check meas holds a result to
// bounds.
TEST_F(BenchTest, MeasurementsPrintAsNgspicePrintsThem) {
    // RC is 1k*10n = 10us, so the delay is close to ln 2 * 10us = 6.93us, inside the bounds of
    // 6.9us and 7us. The input ramps from 10us to 11us and crosses 0.5 at 10.5us, the trig time.
    // The source peaks at 1 V, so V(out)=5 cannot be met. Twice the delay is about 13.87us, just
    // under the 13.9us that 14u less its TOL allows.
    const Run r = run("", ".param r=1k c=10n\n"
                          ".tran 0.1u 100u\n"
                          "V1 in 0 PULSE(0 1 10u 1u 1u 20u 50u)\n"
                          "R1 in out {r}\n"
                          "C1 out 0 {c}\n"
                          ".meas tran tdel TRIG V(in) VAL=0.5 RISE=1 TARG V(out) VAL=0.5 RISE=1\n"
                          ".meas tran none WHEN V(out)=5\n"
                          ".measure tran twice PARAM='tdel*2'\n"
                          ".check meas tdel MIN={0.69*r*c} MAX={0.7*r*c}\n"
                          ".check meas twice=14u TOL=0.1u\n");
    // The measurement that finds nothing has no result line, yet it counts as a failure beside the
    // two checks.
    EXPECT_EQ(r.out,
              "tdel                =  6.936263e-06 targ=  1.743626e-05 trig=  1.050000e-05\n"
              "twice               =  1.38725e-05\n"
              "b.cir:7: FAIL: .meas none: out of interval: V(out) has no crossing of 5\n"
              "b.cir:9: pass: .meas tdel\n"
              "b.cir:10: FAIL: .meas twice: expected from 1.39e-05 to 1.41e-05, got 1.387252625e-05\n"
              "1 passed, 2 failed\n");
    // A failed check or measurement exits with 1, while a mistake in the bench exits with 2.
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(BenchTest, MeasurementMistakesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {".tran 1u\nR1 a 0 1k\n.meas tran x WHEN V(b)=1\n", "b.cir:3: error: .meas x: "},
        {".op\nR1 a 0 1k\n.meas tran x WHEN V(a)=1\n",
         "b.cir:3: error: .meas tran measures the transient; the bench has no .tran\n"},
        {".tran 1u\nR1 a 0 1k\n.meas tran x SUM V(a)\n",
         "b.cir:3: error: unknown measurement 'sum': TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, PP, INTEG, MIN_AT, MAX_AT or PARAM\n"},
        {".tran 1u\nR1 a 0 1k\n.check meas y MAX=1\n", "b.cir:3: error: no .meas line measures y\n"},
        {".tran 1u\nR1 a 0 1k\n.meas tran y MAX V(a)\n.check meas y\n",
         "b.cir:4: error: give the bounds: MIN=V, MAX=V, or NAME=V [TOL=V]\n"},
        {".tran 1u\nR1 a 0 1k\n.meas tran y MAX V(a)\n.check meas y MIN=2 MAX=1\n", "b.cir:4: error: MAX is below MIN\n"},
    };
    for (const auto& [bench, message] : cases) {
        const Run r = run("", bench);
        // Only the start of the output is compared, since the first case leaves the end of its
        // message open. Output shorter than the message still fails.
        EXPECT_EQ(r.out.substr(0, std::string(message).size()), message) << bench << r.out;
        EXPECT_EQ(r.exitCode, 2) << bench;
    }
}

}  // namespace
}  // namespace velmo::testing

namespace velmo::testing {

// A digital net reads as 0 and 1 volts, or as its .dac's levels; a change
// is a step at its instant, and the net holds its level to the end.
TEST_F(BenchTest, DigitalNetsAreMeasuredAsVolts) {
    // Net a is high from 10n to 30n and from 60n to the end at 100n: 60n of 100n gives the average
    // 0.6. Its last rise is at 60n, and the gap runs from the fall at 30n to the second rise at
    // 60n. V(b) takes the .dac levels although it names the digital net, not bn.
    const Run r = run("", ".tran 100n\n"
                          ".pattern a 0 0 10n 1 30n 0 60n 1\n"
                          ".pattern b 0 1 20n 0\n"
                          ".dac b bn LOW=0.5 HIGH=3.3\n"
                          "R1 bn 0 1k\n"
                          ".meas tran up WHEN V(a)=0.5 RISE=LAST\n"
                          ".meas tran gap TRIG V(a) VAL=0.5 FALL=1 TARG V(a) VAL=0.5 RISE=2\n"
                          ".meas tran duty AVG V(a)\n"
                          ".meas tran bhigh MAX V(b)\n"
                          ".meas tran blow MIN V(b)\n");
    // Successful .meas lines are not counted, so the tally stays at zero.
    EXPECT_EQ(r.out,
              "up                  =   6.00000e-08\n"
              "gap                 =  3.000000e-08 targ=  6.000000e-08 trig=  3.000000e-08\n"
              "duty                =  6.000000e-01 from=  0.000000e+00 to=  1.000000e-07\n"
              "bhigh               =  3.300000e+00 at=  0.000000e+00\n"
              "blow                =  5.000000e-01 at=  2.000000e-08\n"
              "0 passed, 0 failed\n");
    EXPECT_EQ(run("", ".tran 10n\n.meas tran x MAX V(nowhere)\n").out,
              "b.cir:2: error: .meas x: no net named nowhere for V(nowhere)\n");
}

}  // namespace velmo::testing
