// .model, .ic, .options, UIC and the element cards that name a model or a
// source, as a bench file gives them: every mistake is FILE:LINE: error
// with exit 2 before anything runs, an option the solver does not honour
// is a warning, and the lines reach the solver.
#include <string>

#include "tests/testbench/bench_fixture.h"

namespace {

using velmo::testing::BenchTest;

class SolverLines : public BenchTest {};

TEST_F(SolverLines, EveryMistakeIsItsLineAndNothingRuns) {
    struct Case {
        const char* lines;   // after ".tran 1u 10u" and "R1 a 0 1k"
        const char* error;
    };
    const Case cases[] = {
        {".model DX Q(IS=1)", "b.cir:3: error: the bench has no model type 'Q' (D, SW)"},
        {".model DX D(IS=1e-14 KF=2)", "b.cir:3: error: a D model has no parameter 'KF' (IS N RS CJO VJ M TT BV IBV)"},
        {".model DX D(IS=-1)", "b.cir:3: error: a diode's IS, N, VJ and IBV must be finite and greater than 0"},
        {".model SX SW\n.model sx SW", "b.cir:4: error: model sx is already defined on line 3"},
        {"D1 a 0 DX", "b.cir:3: error: D1: no .model named DX"},
        {"D1 a 0 DX 2 3", "b.cir:3: error: D1 wants a model and an optional area: D1 n+ n- MODEL [AREA]"},
        {".model DX D\nS1 a 0 a 0 DX", "b.cir:4: error: S1: model DX is not a SW model"},
        {"E1 b 0 a 0", "b.cir:3: error: E1 wants the two controlling nodes and the gain: E1 n+ n- nc+ nc- value"},
        {"G1 b 0 a 0 x", "b.cir:3: error: G1: 'x' is not a number"},
        {"F1 b 0 R1 2", "b.cir:3: error: F1: no voltage source named R1 to take the current of"},
        {"H1 b 0 V1", "b.cir:3: error: H1 wants the controlling voltage source and the gain: H1 n+ n- Vname value"},
        {".ic V(a)", "b.cir:3: error: .ic wants V(node)=value, e.g. .ic V(out)=2.5"},
        {".ic a=1", "b.cir:3: error: .ic wants V(node)=value, not 'a=1'"},
        {".ic V(a)=high", "b.cir:3: error: V(a): 'high' is not a number"},
        {".ic V(a)=1 V(A)=2", "b.cir:3: error: V(A) already has an initial condition on line 3"},
        {".ic V(nowhere)=1", "b.cir:3: error: .ic: no analogue node named nowhere"},
        {".options RELTOL=0", "b.cir:3: error: RELTOL wants a value greater than 0"},
        {".options RELTOL=2", "b.cir:3: error: RELTOL is a fraction, below 1"},
        {".options ITL1=2.5", "b.cir:3: error: ITL1 wants a whole number of iterations from 1 to 10000"},
        {".options ITL4=1e9", "b.cir:3: error: ITL4 wants a whole number of iterations from 1 to 10000"},
        {".options GMIN=tiny", "b.cir:3: error: GMIN: 'tiny' is not a number"},
        {".options METHOD=euler", "b.cir:3: error: METHOD wants trap or gear, not 'euler'"},
    };
    for (const Case& c : cases) {
        const Run r = run("", std::string(".tran 1u 10u\nR1 a 0 1k\n") + c.lines + "\n.check at 1u V(a) 0\n");
        EXPECT_EQ(r.exitCode, 2) << c.lines << "\n" << r.out;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.error) << c.lines;
        EXPECT_EQ(r.out.find("pass"), std::string::npos) << c.lines << "\n" << r.out;
    }
    const Run uic = run("", ".tran 1u UIC 10u\nR1 a 0 1k\n");
    EXPECT_EQ(uic.exitCode, 2) << uic.out;
    EXPECT_EQ(uic.out, "b.cir:1: error: the stop time wants a number, not 'UIC'\n");
}

// What the solver does not honour is said, line by line, and the bench
// still runs; what it does honour is quiet.
TEST_F(SolverLines, UnhonouredOptionsAreWarnings) {
    const Run r = run("", ".tran 1u 10u\n"
                          "V1 a 0 1\n"
                          "R1 a 0 1k\n"
                          ".options RELTOL=1e-4 ABSTOL=1p VNTOL=1u GMIN=1e-12 ITL1=200 ITL4=20 METHOD=trap\n"
                          ".options METHOD=gear TEMP=50 NOACCT\n"
                          ".check at 1u V(a) 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out,
              "b.cir:5: warning: METHOD=gear is not honoured: the bench integrates with the trapezoidal rule\n"
              "b.cir:5: warning: the bench has no option TEMP; it is not honoured\n"
              "b.cir:5: warning: the bench has no option NOACCT; it is not honoured\n"
              "b.cir:6: pass: V(a) at 1us\n"
              "1 passed, 0 failed\n");
}

// What .options sets is what the solver does: GMIN across a diode held
// off by -10 V through 1 Mohm takes as much current as the resistor at
// 1 uS, and one Newton iteration never confirms an operating point.
TEST_F(SolverLines, OptionsReachTheSolver) {
    const std::string circuit = "V1 in 0 -10\nR1 in k 1MEG\nD1 k 0 DX\n.model DX D(IS=1e-14)\n";
    const Run gmin = run("", ".tran 1u 10u\n" + circuit + ".options GMIN=1u\n.check at 0 V(k) -5 TOL=1m\n");
    EXPECT_EQ(gmin.exitCode, 0) << gmin.out;
    const Run once = run("", ".tran 1u 10u\n" + circuit + ".options ITL1=1\n.check at 0 V(k) -10\n");
    EXPECT_EQ(once.exitCode, 1) << once.out;
    EXPECT_EQ(once.out.substr(0, once.out.find('\n')),
              "b.cir: error: the analogue solver gave up: operating point: no convergence at t = 0 s: V(in), V(k), I(V1) did "
              "not settle")
        << once.out;
}

// .ic holds a node through the operating point and lets it go; with UIC
// there is no operating point and the capacitor starts at the .ic value.
TEST_F(SolverLines, InitialConditionsStartTheTransient) {
    const std::string circuit = "V1 in 0 4\nR1 in a 1k\nR2 a 0 3k\nC1 a 0 1u\n.ic V(a)=1\n";
    // Held: V(a) starts at 1 V and relaxes to 3 V with 750 us.
    const Run held = run("", ".tran 10u 5m\n" + circuit +
                                 ".check at 0 V(a) 1 TOL=1u\n"
                                 ".check at 750u V(a) 2.2642 TOL=3m\n"
                                 ".check at 5m V(a) 3 TOL=5m\n");
    EXPECT_EQ(held.exitCode, 0) << held.out;
    // UIC: the same start, and V(in) is 0 at 0 too (no operating point).
    const Run uic = run("", ".tran 10u 5m UIC\n" + circuit +
                                ".check at 0 V(in) 0 TOL=1u\n"
                                ".check at 750u V(a) 2.2642 TOL=3m\n");
    EXPECT_EQ(uic.exitCode, 0) << uic.out;
}

}  // namespace
