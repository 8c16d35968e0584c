// The HTML report's data: waveforms read back from a VCD as the report
// draws them, and each check placed at the time it looked.
#include <map>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "bench_fixture.h"
#include "testbench/report/wave_file.h"
#include "testbench/report/report_folder.h"
#include "testbench/report/report_marks.h"

namespace velmo::testing {
namespace {

using testbench::report::WaveFile;
using testbench::report::WaveTrack;
using testbench::report::WaveWindow;

const char* const kHeader =
    "$timescale 1 ns $end\n"
    "$scope module bench $end\n"
    "$var wire 1 ! clk $end\n"
    "$var wire 4 % q [3:0] $end\n"
    "$upscope $end\n"
    "$scope module analogue $end\n"
    "$var real 64 \" out $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

WaveFile read(const std::string& changes, std::vector<WaveWindow> windows, std::vector<std::string> wanted = {}) {
    std::istringstream in(std::string(kHeader) + changes);
    WaveFile file;
    std::string error;
    EXPECT_TRUE(testbench::report::readWaveFile(in, wanted, windows, file, error)) << error;
    return file;
}

// A bit of a bus is drawn as its bus, which the VCD holds as one vector;
// a name the VCD has nothing for is not drawn.
TEST(ReportSignals, ABitOfABusIsShownByItsBus) {
    const std::vector<std::string> inVcd = {"bench.clk", "bench.q", "analogue.out"};
    const std::pair<const char*, const char*> cases[] = {
        {"bench.clk", "bench.clk"},   {"bench.q[0]", "bench.q"}, {"bench.q", "bench.q"},
        {"analogue.out", "analogue.out"}, {"bench.r[0]", ""},     {"bench.clock", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(testbench::shownBy(name, inVcd), shown) << name;
}

// A signal is kept exactly while it changes less than once a quantum; a
// busier stretch becomes buckets that count their changes and keep the
// value they ended on.
TEST(ReportWaves, ChangesWithinAQuantumShareABucket) {
    struct Case {
        const char* what;
        const char* changes;
        int64_t quantum;                 // the window's columns make it
        std::vector<int64_t> times;
        std::vector<uint32_t> counts;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"sparse changes stay exact", "#0\n0!\n#10\n1!\n#20\n0!\n", 1000, {0, 10000, 20000}, {1, 1, 1}, {"0", "1", "0"}},
        {"a burst within a quantum is one bucket", "#0\n0!\n#10\n1!\n#11\n0!\n#12\n1!\n#30\n0!\n", 5000,
         {0, 10000, 30000}, {1, 3, 1}, {"0", "1", "0"}},
        {"a change a quantum after the bucket opens one", "#0\n0!\n#5\n1!\n", 5000, {0, 5000}, {1, 1}, {"0", "1"}},
    };
    for (const Case& c : cases) {
        const WaveFile f = read(c.changes, {{0, 100000, 100000 / c.quantum}}, {"bench.clk"});
        ASSERT_EQ(f.signals.size(), 1u) << c.what;
        const WaveTrack& t = f.signals[0].tracks.at(0);
        EXPECT_EQ(t.quantum, c.quantum) << c.what;
        EXPECT_EQ(t.times, c.times) << c.what;
        EXPECT_EQ(t.counts, c.counts) << c.what;
        EXPECT_EQ(t.values, c.values) << c.what;
    }
}

// A window around a failure starts with the value the signal had there,
// holds only its own stretch, and keeps an analogue bucket's range.
TEST(ReportWaves, AWindowKnowsTheValueAtItsStartAndAnAnalogueBucketItsRange) {
    const WaveFile f = read("#0\nb0000 %\nr0 \"\n#10\nb0001 %\nr1.5 \"\n#11\nr-0.5 \"\n#12\nr1 \"\n#50\nb0010 %\n",
                            {{0, 100000, 20}, {20000, 40000, 20000}});
    ASSERT_EQ(f.signals.size(), 3u);
    EXPECT_EQ(f.signals[1].name, "q");
    EXPECT_EQ(f.signals[1].range, "[3:0]");
    const WaveTrack& window = f.signals[1].tracks.at(1);
    EXPECT_TRUE(window.hasBefore);
    EXPECT_EQ(window.before, "0001");
    EXPECT_TRUE(window.times.empty());
    const WaveTrack& analogue = f.signals[2].tracks.at(0);
    ASSERT_EQ(analogue.times, (std::vector<int64_t>{0, 10000}));
    EXPECT_EQ(analogue.counts, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(analogue.last[1], 1.0);
    EXPECT_EQ(analogue.low[1], -0.5);
    EXPECT_EQ(analogue.high[1], 1.5);
    EXPECT_EQ(f.end, 50000);
}

TEST(ReportWaves, WhatIsNotAVcdIsRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "no $enddefinitions: not a VCD file"},
        {"hello world", "'hello' before $enddefinitions"},
        {"$timescale 1 fs $end $enddefinitions $end", "a $timescale the report cannot read"},
        {"$timescale 1 ns $end $enddefinitions $end #12x", "a bad time '#12x'"},
        {"$timescale 1 ns $end $enddefinitions $end #99999999999999999", "a bad time '#99999999999999999'"},
        {"$timescale 1 ns $end $enddefinitions $end #1 q!", "'q!' is not a VCD value change"},
    };
    for (const auto& [text, message] : cases) {
        std::istringstream in(text);
        WaveFile file;
        std::string error;
        EXPECT_FALSE(testbench::report::readWaveFile(in, {}, {{0, 10, 10}}, file, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Each check is drawn where it looked, over the signals it read; a window
// written open ends where the run did.
TEST_F(BenchTest, TheReportPlacesEachCheckAtItsTimeOnItsSignals) {
    testbench::report::BenchReport report;
    testbench::BenchOptions options;
    options.report = &report;
    options.vcdPath = path("b.vcd");
    const Run r = run("PIN A, Y\nY = A AFTER 1n\n",
                      ".tran 100n\nXU1 s.velmo A=a Y=y\n.pattern a 0 0 10n 1\n"
                      ".check at 20n y=0\n.check defined y from 5n\n.check edges y rising 1 from 0 to 50n\n",
                      options);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(report.checks.size(), 3u);
    const struct {
        int line;
        bool passed;
        int64_t from, to;
    } expected[] = {{4, false, 20000, 20000}, {5, true, 5000, 100000}, {6, true, 0, 50000}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.checks[i].line, expected[i].line);
        EXPECT_EQ(report.checks[i].passed, expected[i].passed) << report.checks[i].what;
        EXPECT_EQ(report.checks[i].from, expected[i].from) << report.checks[i].what;
        EXPECT_EQ(report.checks[i].to, expected[i].to) << report.checks[i].what;
        EXPECT_EQ(report.checks[i].signals, std::vector<std::string>{"bench.y"});
    }
    EXPECT_EQ(report.checks[0].expected, "0");
    EXPECT_EQ(report.checks[0].actual, "1");

    testbench::BenchFile bench;
    Diagnostic unread;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, unread)) << compilerLine(unread);
    testbench::BenchOutcome outcome;
    outcome.status = testbench::BenchOutcome::Status::Failed;
    testbench::completeReport(report, bench, outcome, 0.5, path("b.vcd"));
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(report.status, testbench::report::BenchReport::Status::Failed);
    // The checked net first, then the bench's other nets; the failing
    // check's window is the second track.
    ASSERT_EQ(report.waves.signals.size(), 2u);
    EXPECT_EQ(report.waves.signals[0].name, "y");
    EXPECT_EQ(report.waves.signals[1].name, "a");
    ASSERT_EQ(report.waves.signals[0].tracks.size(), 2u);
    EXPECT_EQ(report.waves.signals[0].tracks[0].times, (std::vector<int64_t>{0, 1000, 11000}));
    EXPECT_EQ(report.waves.signals[0].tracks[0].values, (std::vector<std::string>{"z", "0", "1"}));
    EXPECT_EQ(report.waves.signals[0].tracks[1].from, 18000);
    EXPECT_EQ(report.waves.signals[0].tracks[1].to, 22000);
}

// A pin whose net holds still after the first instant is listed; the
// level it settles to at 0 is no toggle.
TEST_F(BenchTest, TheReportListsThePinsThatNeverToggled) {
    testbench::report::BenchReport report;
    testbench::BenchOptions options;
    options.report = &report;
    run("PIN A, B, Y, Z\nY = A AFTER 1n\nZ = B\n",
        ".tran 20n\nXU1 s.velmo A=a B=b Y=y Z=z\n.pattern a 0 0 10n 1\n.level b 1\n", options);
    EXPECT_EQ(report.untoggled, (std::vector<std::string>{"XU1.B (b)", "XU1.Z (z)"}));
}

// A bus is drawn in the radix its checks write it in.
TEST_F(BenchTest, TheReportShowsABusInTheRadixTheBenchWrote) {
    testbench::report::BenchReport report;
    testbench::BenchOptions options;
    options.report = &report;
    options.vcdPath = path("b.vcd");
    run("PIN A[4], Y[4], Z[4]\nY = A AFTER 1n\nZ = A AFTER 1n\n",
        ".tran 20n\nXU1 s.velmo A[3:0]=a Y[3:0]=y Z[3:0]=z\n.bus a[3:0]\n.bus y[3:0]\n.bus z[3:0]\n"
        ".pattern a 0 0 10n 12\n.check at 15n y=0xC\n.check at 15n z=0b1100 a=12\n",
        options);
    testbench::BenchFile bench;
    Diagnostic unread;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, unread)) << compilerLine(unread);
    testbench::BenchOutcome outcome;
    testbench::completeReport(report, bench, outcome, 0.5, path("b.vcd"));
    std::map<std::string, std::string> radix;
    for (size_t i = 0; i < report.waves.signals.size(); ++i) radix[report.waves.signals[i].name] = report.radix[i];
    EXPECT_EQ(radix["y"], "h");
    EXPECT_EQ(radix["z"], "b");
    EXPECT_EQ(radix["a"], "d");
}

}  // namespace
}  // namespace velmo::testing

namespace velmo::testing {
namespace {

// --vcd FILE.vcd also writes FILE.gtkw: every signal it lists is one the
// VCD defines (GTKWave drops the others without a word), grouped by scope,
// with a marker at the failing check.
TEST_F(BenchTest, TheGtkwaveSaveFileNamesOnlySignalsOfItsVcd) {
    testbench::BenchOptions options;
    options.vcdPath = path("b.vcd");
    const Run r = run("PIN A, Q[2]\nNODE V(OUT)\nQ = A * 3 AFTER 1n\nOUT = 2 * A\n",
                      ".tran 1n 40n\nXU1 s.velmo A=a Q[1:0]=q OUT=out\n.bus q[1:0]\n.pattern a 0 0 10n 1\n"
                      "R1 out 0 1k\n.check at 20n q=1\n",
                      options);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    const std::string save = read("b.gtkw");
    std::istringstream vcd(read("b.vcd"));
    testbench::report::WaveFile header;
    std::string error;
    ASSERT_TRUE(testbench::report::readWaveFile(vcd, {}, {}, header, error)) << error;
    std::vector<std::string> defined;
    for (const auto& s : header.signals) defined.push_back(s.scope + "." + s.name + s.range);

    std::istringstream lines(save);
    std::vector<std::string> listed, groups;
    std::string markers;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '@' || line[0] == '[' || line == "-") continue;
        if (line[0] == '*') markers = line;
        else if (line[0] == '-') groups.push_back(line.substr(1));
        else listed.push_back(line);
    }
    std::vector<std::string> sortedListed = listed, sortedDefined = defined;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::sort(sortedDefined.begin(), sortedDefined.end());
    EXPECT_EQ(sortedListed, sortedDefined) << save;
    EXPECT_EQ(listed.front(), "bench.a") << "the bench's nets come first";
    // Each group opens and closes under its scope's name.
    EXPECT_EQ(groups, (std::vector<std::string>{"bench", "bench", "XU1", "XU1", "analogue", "analogue"})) << save;
    EXPECT_NE(save.find("[dumpfile] \"b.vcd\""), std::string::npos) << save;
    // The failing check at 20 ns is the primary marker and marker A, in
    // the VCD's 1 ns ticks.
    EXPECT_EQ(markers.substr(markers.find(' ') + 1, 6), "20 20 ") << markers;
}

}  // namespace
}  // namespace velmo::testing
