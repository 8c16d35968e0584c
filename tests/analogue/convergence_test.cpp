// Circuits SPICE users expect to converge, run as velmo runs them: an
// op-amp macro in feedback at every open-loop gain, clamped hard (LIMIT)
// or smoothly; a diode rectifier; diodes clamping a part's NODE output;
// and a relaxation oscillator of a comparator part, an RC and a switch.
#include <string>

#include "tests/testbench/bench_fixture.h"

namespace {

using velmo::testing::BenchTest;

class Convergence : public BenchTest {};

// A non-inverting amplifier of gain 2 driven past both rails: V(out) is
// 2 V(in) between them (the gain error 2/AOL at most 40 uV), 0 and 5 V
// beyond. V(in) = 1.25 + 2 sin(2 pi 20k t).
const char* const kAmplifier =
    ".tran 0.1u 100u\n"
    "V1 in 0 SIN(1.25 2 20k)\n"
    "XU1 s.velmo INP=in INN=fb OUT=out PARAMS: AOL={aol}\n"
    "R1 out fb 10k\n"
    "R2 fb 0 10k\n"
    ".check at 0 V(out) 2.5 TOL=1m\n"
    ".check at 2.5u V(out) 3.7361 TOL=1m\n"
    ".check at 12.5u V(out) 5 TOL=1m\n"
    ".check at 37.5u V(out) 0 TOL=1m\n"
    ".check at 62.5u V(out) 5 TOL=1m\n";

TEST_F(Convergence, OpAmpMacroInFeedbackAtEveryGain) {
    const std::string head = "NODE LIVE INP, INN\nNODE V(OUT)\nNPROP AOL = 100k, VCC = 5, VEE = 0\n";
    const struct {
        const char* name;
        std::string script;
    } clamps[] = {
        {"LIMIT", head + "OUT = LIMIT(AOL * (INP - INN), VEE, VCC)\n"},
        // A logistic curve of the same gain at its middle.
        {"smooth", head + "OUT = VEE + (VCC - VEE) / (1 + EXP(-4 * AOL * (INP - INN) / (VCC - VEE)))\n"},
    };
    for (const auto& clamp : clamps)
        for (const char* aol : {"100k", "1MEG", "10MEG"}) {
            std::string bench = kAmplifier;
            bench.replace(bench.find("{aol}"), 5, aol);
            const Run r = run(clamp.script, bench);
            EXPECT_EQ(r.exitCode, 0) << clamp.name << " AOL=" << aol << "\n" << r.out;
            EXPECT_NE(r.out.find("5 passed, 0 failed"), std::string::npos) << clamp.name << " AOL=" << aol << "\n" << r.out;
        }
}

// The issue's own bench: a 0.5 V sine about 1.25 V, 1 us steps.
TEST_F(Convergence, OpAmpFollowsASmallSineAtHighGain) {
    const Run r = run("NODE LIVE INP, INN\nNODE V(OUT)\nNPROP AOL = 100k, VCC = 5, VEE = 0\n"
                      "OUT = LIMIT(AOL * (INP - INN), VEE, VCC)\n",
                      ".tran 1u 100u\n"
                      "V1 in 0 SIN(1.25 0.5 20k)\n"
                      "XU1 s.velmo INP=in INN=fb OUT=out PARAMS: AOL=10MEG\n"
                      "R1 out fb 10k\n"
                      "R2 fb 0 10k\n"
                      ".check at 12.5u V(out) 3.5 TOL=1m\n"
                      ".check at 37.5u V(out) 1.5 TOL=1m\n");
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "2 passed, 0 failed\n") << r.out;
}

// A half-wave rectifier into a reservoir capacitor: V(out) charges to the
// peak less a diode drop and sags between peaks.
TEST_F(Convergence, DiodeRectifier) {
    const Run r = run("", ".tran 1u 3m\n"
                          "V1 in 0 SIN(0 10 1k)\n"
                          "D1 in out DR\n"
                          "R1 out 0 10k\n"
                          "C1 out 0 10u\n"
                          ".model DR D(IS=1e-14 RS=1 CJO=10p TT=10n)\n"
                          ".check max V(out) 9.4 FROM 2m\n"
                          ".check min V(out) 8.5 FROM 2m\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// Two diodes hold a gain stage's output (ROUT 1 kohm) within a diode drop
// of its rails while the stage would swing it to +-8 V.
TEST_F(Convergence, DiodesClampAPartsNodeOutput) {
    const Run r = run("NODE LIVE IN\nNODE V(OUT)\nOUT = 4 * IN\n",
                      ".tran 1u 200u\n"
                      "V1 in 0 SIN(0 2 10k)\n"
                      "VDD vdd 0 3.3\n"
                      "XU1 s.velmo IN=in OUT=out PARAMS: ROUT=1k\n"
                      "D1 out vdd DC\n"
                      "D2 0 out DC\n"
                      ".model DC D(IS=1e-14)\n"
                      ".check max V(out) 4.05\n"
                      ".check min V(out) -0.75\n"
                      ".check at 25u V(out) 3.95 TOL=0.05\n"
                      ".check at 75u V(out) -0.7 TOL=0.05\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// A comparator part with hysteresis turns a switch on across the
// capacitor an RC charges: the oscillation runs on, its period the
// charge from 1 V to 3 V (69.3 us) and a short discharge.
TEST_F(Convergence, RelaxationOscillatorOfAComparatorAnRcAndASwitch) {
    const Run r = run("NODE IN\nNODE V(OUT) = 0\nFLOAT TIMESTEP = 1u\nBOOL HIGH = FALSE\n"
                      "IF HIGH THEN\n  IF IN < 1 THEN HIGH = FALSE : OUT = 0\n"
                      "ELSE\n  IF IN > 3 THEN HIGH = TRUE : OUT = 5\nENDIF\n",
                      ".tran 0.1u 1m\n"
                      "VDD vdd 0 5\n"
                      "R1 vdd cap 10k\n"
                      "C1 cap 0 10n\n"
                      "XU1 s.velmo IN=cap OUT=cmp\n"
                      "S1 cap 0 cmp 0 SD\n"
                      ".model SD SW(RON=100 ROFF=100MEG VT=2.5)\n"
                      ".adc cmp osc THRESHOLD=2.5\n"
                      ".check freq osc MIN=13.5k MAX=14.4k FROM 100u\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

}  // namespace
