// Benches with an analogue side, run on the built library as velmo run
// runs them: the bridges between nets and nodes, the analyses' output,
// what the analogue checks report, and the solver giving up.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "program/value.h"
#include "tests/support/sanitizers.h"
#include "testbench/circuit/analogue_bench.h"
#include "tests/testbench/bench_fixture.h"

namespace {

using velmo::testing::BenchTest;
namespace testbench = velmo::testbench;

// The bench fixture, under a name of this suite's own.
class AnalogueBench : public BenchTest {};

// 0 -> 5 V at 1 us through 1 kohm into 1 nF: V(out) = 5 (1 - exp(-t / 1 us)).
const char* const kRc =
    "V1 in 0 PULSE(0 5 1u 1p 1p 10u 20u)\n"
    "R1 in out 1k\n"
    "C1 out 0 1n\n";

// How far the solution may stray from the exact one: the step control
// holds each step's truncation error in a capacitor's charge to reltol
// (1e-3) of it, the error estimate trusted by the factor trtol, and in an
// RC charging the errors of earlier steps decay with the circuit. So a
// voltage is within reltol of its exact value, and a crossing within
// reltol of the threshold divided by the slope there.
constexpr double kReltol = 1e-3;

// The number written right after `prefix` in `text` (NaN without one).
double numberAfter(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + prefix.size(), nullptr);
}

// The log of a part that prints its input at every change.
const char* const kEdgeLogger =
    "PIN IN\n"
    "ON EVENT EI_INPUT\n"
    "  PRINT \"in \"; IN\n"
    "ENDON\n";

TEST_F(AnalogueBench, AdcSwitchesItsNetWhereTheNodeCrossesTheThreshold) {
    write("edges.velmo", kEdgeLogger);
    // The threshold 2.5 V is crossed ln 2 us = 693.147 ns after 1 us, where
    // V(out) rises at 2.5 V/us: the crossing is due within reltol x 2.5 V /
    // (2.5 V/us) = 1 ns of it, and the net switches within a picosecond
    // after the crossing the solution shows.
    const Run r = run("", std::string(".tran 10n 5u\n") + kRc +
                              ".adc out dout THRESHOLD=2.5\n"
                              "XU1 edges.velmo IN=dout\n"
                              ".check at 1.6921u dout=0\n"
                              ".check at 1.6942u dout=1\n"
                              ".check cross V(out) 2.5 rising at 1.693147u tol=1n\n");
    const double tolerance = kReltol * 2.5 / 2.5e6;
    const std::string switched = r.out.substr(r.out.find('\n') + 1);
    EXPECT_NEAR(std::strtod(switched.c_str(), nullptr) * 1e-6, 1.693147e-6, tolerance) << r.out;
    EXPECT_EQ(switched.substr(switched.find('u')),
              "us: XU1: in 1\n"
              "b.cir:7: pass: dout at 1.6921us\n"
              "b.cir:8: pass: dout at 1.6942us\n"
              "b.cir:9: pass: V(out) crossing 2.5 rising\n"
              "3 passed, 0 failed\n");
}

// A voltage that meets the threshold exactly at a timepoint switches the
// net a picosecond later, not a step later; one off the step grid where it
// crosses. LOW and HIGH each work as the threshold of their direction.
TEST_F(AnalogueBench, AdcSwitchesAtATimepointThatMeetsTheThreshold) {
    write("edges.velmo", kEdgeLogger);
    struct Case {
        const char* ramp;
        const char* thresholds;
        const char* log;
    };
    const Case cases[] = {
        {"PWL(0 0 10u 5)", "THRESHOLD=2.5", "0s: XU1: in 0\n5.000001us: XU1: in 1\n"},
        {"PWL(0 0 10u 5)", "THRESHOLD=0.5", "0s: XU1: in 0\n1.000001us: XU1: in 1\n"},
        {"PWL(0 5 10u 0)", "THRESHOLD=2.5", "0s: XU1: in 1\n5.000001us: XU1: in 0\n"},
        // 2.5 V comes just below 2.5 at 15 us in doubles: the change is there.
        {"PWL(0 0 10u 5 20u 0)", "LOW=2.5 HIGH=4", "0s: XU1: in 0\n8.000001us: XU1: in 1\n15us: XU1: in 0\n"},
        {"PWL(0 0 10u 5)", "THRESHOLD=2.031", "0s: XU1: in 0\n4.062001us: XU1: in 1\n"},
    };
    for (const Case& c : cases) {
        const Run r = run("", std::string(".tran 10n 20u\n") + "V1 r 0 " + c.ramp + "\n.adc r rd " + c.thresholds +
                                  "\nXU1 edges.velmo IN=rd\n");
        EXPECT_EQ(r.out, std::string(c.log) + "0 passed, 0 failed\n") << c.ramp << " " << c.thresholds;
    }
}

// The nets that the operating point drives (an .adc, a NODE part's pin)
// have those levels at 0 for the checks, in a transient and in an .op.
TEST_F(AnalogueBench, ChecksAtZeroSeeWhatTheOperatingPointDrove) {
    write("boot.velmo", "NODE V(OUT)\nPIN Q\nQ = 1\nOUT = 2\n");
    const char* const circuits[] = {
        ".tran 10n 1u\nV1 hi 0 DC 4\n.adc hi q THRESHOLD=2.5\n",
        ".op\nV1 hi 0 DC 4\n.adc hi q THRESHOLD=2.5\n",
        ".tran 10n 1u\nXB boot.velmo OUT=a Q=q\nR1 a 0 1k\n",
    };
    for (const char* circuit : circuits) {
        const Run r = run("", std::string(circuit) + ".check at 0 q=1\n.check defined q\n");
        EXPECT_NE(r.out.find(": pass: q at 0s\n"), std::string::npos) << circuit << r.out;
        EXPECT_NE(r.out.find(": pass: q defined from 0s"), std::string::npos) << circuit << r.out;
        EXPECT_EQ(r.exitCode, 0) << circuit << r.out;
    }
}

// A part's NODE output that steps on a digital event is a breakpoint, as
// a .dac change is: the solution is the .dac's, timepoint for timepoint,
// and V(pc) = 5 (1 - exp(-(t - 1 us) / 1 us)) within reltol.
TEST_F(AnalogueBench, PartOutputSteppingOnADigitalEventIsABreakpoint) {
    write("en_out.velmo", "NODE V(OUT)\nPIN EN\nON EVENT EI_INPUT\nOUT = 5 * EN\nENDON\n");
    const std::string rc = "R3 pa pc 1k\nC3 pc 0 1n\n.check at 2u V(pc) 3.160603 TOL=0 RELTOL=1m\n"
                           ".check at 3u V(pc) 4.323324 TOL=0 RELTOL=1m\n";
    testbench::BenchOptions options;
    options.csvPath = path("part.csv");
    const Run part = run("", ".tran 100n 6u\n.pattern pen 0 0 1u 1\nXE en_out.velmo OUT=pa EN=pen\n" + rc, options);
    EXPECT_EQ(part.exitCode, 0) << part.out;
    options.csvPath = path("dac.csv");
    const Run dac = run("", ".tran 100n 6u\n.pattern pen 0 0 1u 1\n.dac pen pa HIGH=5\n" + rc, options);
    EXPECT_EQ(dac.exitCode, 0) << dac.out;
    EXPECT_EQ(read("part.csv"), read("dac.csv"));
}

TEST_F(AnalogueBench, DacDrivesTheNodeFromTheNetsLevel) {
    const Run r = run("",
                      ".tran 10n 5u\n"
                      ".pulse d 1u 2u\n"
                      ".dac d a LOW=0 HIGH=5\n"
                      "R1 a b 1k\n"
                      "C1 b 0 1n\n"
                      ".check at 1u V(a) 0\n"            // the timepoint at the change is the one before it
                      ".check at 1.001u V(a) 5\n"
                      ".check at 2u V(b) 3.16060 TOL=1m\n"
                      ".check at 3u V(b) 4.32332 TOL=1m\n"
                      ".check at 4u V(b) 1.59046 TOL=1m\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

TEST_F(AnalogueBench, OperatingPointAndAcSweepPrintAndWrite) {
    // V(mid) = 1 / (1 + 1k (1/3k + 1/(1k + 1/jwC))): at 100 Hz 0.7425 at
    // -4.22 degrees.
    testbench::BenchOptions options;
    options.csvPath = path("ac.csv");
    const Run r = run("",
                      "* divider, and a low-pass with its corner at 1 kHz\n"
                      "V1 in 0 DC 10 AC 1\n"
                      "R1 in mid 1k\n"
                      "R2 mid 0 3k\n"
                      "R3 mid out 1k\n"
                      "C1 out 0 159.155n\n"
                      ".op\n"
                      ".ac dec 1 100 10k\n"
                      ".print V(mid) I(V1)\n",
                      options);
    EXPECT_EQ(r.out,
              "op: V(mid) = 7.5\n"
              "op: I(V1) = -0.0025\n"
              "ac: 3 frequencies from 100 Hz to 10000 Hz\n"
              "0 passed, 0 failed\n");
    EXPECT_EQ(read("ac.csv"),
              "frequency,V(mid) magnitude,V(mid) phase,I(V1) magnitude,I(V1) phase\n"
              "100,0.742457521,-4.21565382,0.000265227581,-168.124832\n"
              "1000,0.526234764,-15.2551173,0.000511408346,-164.291366\n"
              "10000,0.430007473,-2.44010435,0.000570676159,-178.161609\n");
}

// Every analysis's CSV has a header; an .ac beside a .tran is written to a
// file of its own next to the --csv one.
TEST_F(AnalogueBench, EachAnalysisWritesAHeadedCsv) {
    testbench::BenchOptions options;
    options.csvPath = path("op.csv");
    const std::string divider = "V1 in 0 DC 1 AC 1\nR1 in out 1k\nR2 out 0 1k\n";
    EXPECT_EQ(run("", divider + ".op\n", options).exitCode, 0);
    EXPECT_EQ(read("op.csv"), "time,V(in),V(out)\n0,1,0.5\n");

    options.csvPath = path("both.csv");
    const Run r = run("", divider + ".ac lin 2 1k 2k\n.tran 1u 2u\n.print V(out)\n", options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(read("both.csv").substr(0, 18), "time,V(out)\n0,0.5\n");
    EXPECT_EQ(read("both.ac.csv"), "frequency,V(out) magnitude,V(out) phase\n1000,0.5,0\n2000,0.5,0\n");
}

TEST(AcCsvPath, GoesBesideTheCsvFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"out.csv", "out.ac.csv"},
        {"runs/rc.v2.csv", "runs/rc.v2.ac.csv"},
        {"runs.d/out", "runs.d/out.ac.csv"},
        {".csv", ".csv.ac.csv"},
    };
    for (const auto& [csv, ac] : cases) EXPECT_EQ(testbench::acCsvPathBeside(csv), ac) << csv;
}

// A part in an AC sweep: its gain, linearised at the operating point by
// its load, through ROUT into 900 ohms and 1 nF (a pole at 1.77 MHz).
TEST_F(AnalogueBench, PartsAcLoadGivesItsSmallSignalGain) {
    testbench::BenchOptions options;
    options.csvPath = path("ac.csv");
    const Run r = run("NODE LIVE IN\nNODE V(OUT)\nOUT = 2 * IN\n",
                      "V1 in 0 DC 0 AC 1\n"
                      "XU1 s.velmo IN=in OUT=out PARAMS: ROUT=100\n"
                      "R1 out 0 900\n"
                      "C1 out 0 1n\n"
                      ".ac dec 1 10k 1meg\n"
                      ".print V(out)\n",
                      options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(read("ac.csv"),
              "frequency,V(out) magnitude,V(out) phase\n"
              "10000,1.79997122,-0.323996546\n"
              "100000,1.79712891,-3.23655304\n"
              "1000000,1.56683234,-29.487581\n");
}

TEST_F(AnalogueBench, AnalogueChecksSayWhatTheySaw) {
    // 5 (1 - 1/e) = 3.16060 at 2 us, 5 (1 - 1/e^2) = 4.32332 at 3 us.
    const Run r = run("", std::string(".tran 10n 5u\n") + kRc +
                              ".check at 2u V(out) 3.2\n"
                              ".check at 2u V(in,out) 1.839 TOL=1m\n"
                              ".check max V(out) 4 FROM 0 TO 3u\n"
                              ".check min V(out) 0.1 FROM 1.5u\n"
                              ".check cross V(out) 2.5 falling at 2u\n"
                              ".check at 1.5u I(V1) -3m TOL=0.1m\n");
    const double at2us = numberAfter(r.out, "expected 3.2 +- 0.0042, got ");
    const double max = numberAfter(r.out, "expected <= 4, got ");
    EXPECT_NEAR(at2us, 3.160603, kReltol * 3.160603) << r.out;
    EXPECT_NEAR(max, 4.323324, kReltol * 4.323324) << r.out;
    using velmo::formatNumber;
    EXPECT_EQ(r.out,
              "b.cir:5: FAIL: V(out) at 2us: expected 3.2 +- 0.0042, got " + formatNumber(at2us) + "\n"
              "b.cir:6: pass: V(in,out) at 2us\n"
              "b.cir:7: FAIL: max of V(out) from 0s to 3us: expected <= 4, got " + formatNumber(max) + " at 3us\n"
              "b.cir:8: pass: min of V(out) from 1.5us to 5us\n"
              "b.cir:9: FAIL: V(out) crossing 2.5 falling: expected at 2us +- 1ns, got no crossing up to 5us\n"
              "b.cir:10: pass: I(V1) at 1.5us\n"
              "3 passed, 3 failed\n");
    EXPECT_EQ(r.exitCode, 1);
}

// A part's SENSE element is read by the part's name and its first node:
// 1 V through 2 kohm and the 1 mOhm, and the script sees the same current.
TEST_F(AnalogueBench, SenseCurrentIsReadThroughThePart) {
    const std::string script = "NODE SENSE(A, B)\nIF TIME > 0 AND TIME < 2e-9 THEN PRINT \"I \"; I(A)\n";
    const std::string bench =
        ".tran 1n 2n\n"
        "V1 in 0 1\n"
        "R1 in a 1k\n"
        "XU1 s.velmo A=a B=b\n"
        "R2 b 0 1k\n";
    const Run r = run(script, bench + ".check at 1n I(XU1.A) 0.49999975m TOL=1p\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(": XU1: I 0.0004999997"), std::string::npos) << r.out;
    const Run other = run(script, bench + ".check at 1n I(xu1.b) 0\n");
    EXPECT_EQ(other.out, "b.cir:6: error: no source, inductor, resistor or part SENSE (PART.NODE) named xu1.b for "
                         "I(xu1.b)\n");
}

// Which elements I() reads: sources, resistors and inductors; in an AC
// sweep only those whose current is an unknown of its own.
TEST_F(AnalogueBench, CurrentsAreReadFromTheElementsThatHaveThem) {
    const std::string circuit = "V1 in 0 1\nR1 in a 1k\nL1 a b 1u\nR2 b 0 1k\nC1 b 0 1n\nI1 b 0 1m\n";
    const std::pair<const char*, const char*> cases[] = {
        {".op\n.print I(V1) I(R1) I(L1) I(I1)\n",
         "op: I(V1) = -0.001\nop: I(R1) = 0.001\nop: I(L1) = 0.001\nop: I(I1) = 0.001\n0 passed, 0 failed\n"},
        {".op\n.print I(C1)\n",
         "b.cir:8: error: no source, inductor, resistor or part SENSE (PART.NODE) named C1 for I(C1)\n"
         "0 passed, 0 failed\n"},
        {".ac dec 1 1k 1k\n.print I(L1) I(V1)\n", "ac: 1 frequencies from 1000 Hz to 1000 Hz\n0 passed, 0 failed\n"},
        {".ac dec 1 1k 1k\n.print I(R1)\n",
         "b.cir: error: an AC sweep shows the current of voltage sources and inductors only\n0 passed, 0 failed\n"},
    };
    for (const auto& [analysis, out] : cases) EXPECT_EQ(run("", circuit + analysis).out, out) << analysis;
}

TEST_F(AnalogueBench, SolverThatGivesUpStopsTheRun) {
    const Run r = run("",
                      ".tran 10n 1u\n"
                      "V1 in 0 1\n"
                      "C1 in x 1n\n"
                      "C2 x 0 1n\n"
                      ".check at 0.5u V(x) 0\n");
    EXPECT_EQ(r.out,
              "b.cir: error: the analogue solver gave up: operating point: singular matrix at t = 0 s: nothing "
              "ties V(x) to ground\n"
              "b.cir:5: FAIL: V(x) at 500ns: expected 0 +- 0.001, got the run stopped at 0s\n"
              "0 passed, 1 failed\n");
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(AnalogueBench, TraceShowsThePartsAnalogueSlots) {
    testbench::BenchOptions options;
    options.trace = true;
    const Run r = run("NODE IN\nNODE V(OUT)\nOUT = 2 * IN\n",
                      ".tran 1u 2u\n"
                      "V1 in 0 1\n"
                      "R1 out 0 1k\n"
                      "XU1 s.velmo IN=in OUT=out\n",
                      options);
    for (const char* call : {"0s: trace XU1: analogue setup\n", "0s: trace XU1: analogue load 0\n",
                             "0s: trace XU1: analogue accept 0\n", "0s: trace XU1: analogue timestep 0 -> ",
                             "2us: trace XU1: analogue accept 2e-06\n"})
        EXPECT_NE(r.out.find(call), std::string::npos) << call << " missing in\n" << r.out;
}

}  // namespace

namespace {


#ifndef VELMO_UNDER_ASAN
// The address space this process has mapped, in bytes (0 when unknown).
rlim_t mappedNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) << 10;
    return 0;
}
#endif

// A long run of a large circuit keeps nothing per timepoint: 200 nodes
// over 100,000 timepoints, with no .print and a check, run in 64 MiB more
// than the process had, where a value of every node at every timepoint
// would take 160 MB.
TEST_F(AnalogueBench, LongRunKeepsNothingPerTimepoint) {
#ifdef VELMO_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    std::ostringstream ladder;
    ladder << ".tran 1n 100u\nV1 n0 0 SIN(0 1 10k)\n";
    constexpr int nodes = 200;
    for (int k = 0; k < nodes; ++k) ladder << 'R' << k + 1 << " n" << k << " n" << k + 1 << " 1\n";
    ladder << "R0 n" << nodes << " 0 1\n.check max V(n100) 0.51\n";
    const std::string bench = ladder.str();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t bytes = mappedNow() + (rlim_t{64} << 20);
        const rlimit limit{bytes, bytes};
        if (bytes == (rlim_t{64} << 20) || setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        // The child only runs the bench: whatever happens, it ends here.
        try {
            const Run r = run("", bench);
            const std::string expected = "b.cir:204: pass: max of V(n100) from 0s to 100us\n1 passed, 0 failed\n";
            if (r.out != expected) std::fputs(r.out.c_str(), stderr);
            _exit(r.out == expected ? 0 : 1);
        } catch (...) {
            std::fputs("the bench threw\n", stderr);
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

}  // namespace
