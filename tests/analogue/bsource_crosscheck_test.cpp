// Example parts against ngspice's behavioural source doing the same job:
// the example's bench is run on the built library (through the model's
// slots, as velmo run does), and the same netlist, with the part's line
// replaced by B-source lines and the bench's own checks left out, by
// ngspice. Every node both have is compared at ngspice's timepoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_files.h"
#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "tests/analogue/spice_deck.h"

namespace velmo::testing {
namespace {

// One example bench and the netlist lines that stand in for its part when ngspice runs it.
struct BehaviouralTwin {
    const char* bench;
    const char* part;        // the line of the part, as it starts
    const char* bSource;     // what ngspice runs in its place
    // A fraction, not volts: 1e-3 on a node that peaks at 5 V allows a difference of 5 mV.
    double tolerance;        // of each node's swing
};

// The bench's other lines stay as they are, so each replacement must drive the same `out` node. In
// the second, the source runs from 0 to out, so a positive V(in) pushes current into out.
const BehaviouralTwin twins[] = {
    {"gain_stage.cir", "XU1", "B1 src 0 V=2*V(in)\nRO1 src out 100", 1e-3},
    {"vccs.cir", "XU1", "B1 0 out I=1m*V(in)", 1e-3},
};

// The CSV velmo run writes: a header of names, then numbers.
Vectors readCsv(const std::string& path) {
    // Columns are matched to the header by position. A short row leaves the later columns without
    // a value for that row, and cells beyond the header are ignored.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');) {
        // Names are folded because the comparison looks up ngspice's names among these.
        std::string folded = analogue::foldName(name);
        names.push_back(folded);
    }
    Vectors out;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string cell;
        for (size_t k = 0; k < names.size() && std::getline(row, cell, ','); ++k) out[names[k]].push_back(std::stod(cell));
    }
    return out;
}

class BehaviouralSourceCrossCheck : public ::testing::TestWithParam<BehaviouralTwin> {};

// Builds the twin deck, runs ngspice on it, runs the untouched bench on the model library, then
// compares the nodes both results name. The two solvers choose their own timepoints, so our values
// are interpolated at ngspice's.
TEST_P(BehaviouralSourceCrossCheck, PartMatchesNgspice) {
#ifndef VELMO_NGSPICE
    GTEST_SKIP() << "ngspice was not found when this was built (VELMO_REQUIRE_PEERS=ON makes that an error)";
#else
    const BehaviouralTwin& twin = GetParam();
    const std::string benchPath = std::string(VELMO_EXAMPLES) + "/" + twin.bench;
    const std::string deck = ownTempPath(std::string("twin_") + twin.bench), raw = deck + ".raw", csv = deck + ".csv";
    const RemovedOnSuccess files{deck, raw, raw + ".log", csv};

    std::ifstream in(benchPath);
    std::ofstream out(deck);
    int replaced = 0;
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 is a prefix test, so only lines that begin with the part's name
        // are replaced.
        if (line.rfind(twin.part, 0) == 0) {
            out << twin.bSource << '\n';
            ++replaced;
        } else if (line.rfind(".check", 0) != 0) {
            out << line << '\n';
        }
    }
    // Closed before ngspice starts, so that the whole deck is on disk.
    out.close();
    // With no match the part's line would still be in the deck, and with two the source would be
    // defined twice.
    ASSERT_EQ(replaced, 1) << "the twin replaces the part line " << twin.part << " of " << twin.bench;
    // The variable makes ngspice write its raw file as text; -b runs it without a prompt, and its
    // output goes to the log named on failure.
    const std::string command =
        std::string("SPICE_ASCIIRAWFILE=1 ") + VELMO_NGSPICE + " -b -r " + raw + " " + deck + " > " + raw + ".log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ngspice failed, see " << raw << ".log";
    Vectors theirs;
    std::string error;
    ASSERT_TRUE(readRaw(raw, theirs, error)) << error;

    testbench::BenchFile bench;
    Diagnostic unread;
    ASSERT_TRUE(testbench::readBench(benchPath, bench, unread)) << compilerLine(unread);
    testbench::ModelLibrary library;
    ASSERT_TRUE(library.open(VELMO_MODEL_LIBRARY, error)) << error;
    testbench::BenchOptions options;
    options.csvPath = csv;
    std::ostringstream log;
    // Our run keeps the bench's own checks, so the exit code has to be 0 before any node is
    // compared.
    ASSERT_EQ(testbench::runBench(bench, library, options, log).exitCode(), 0) << log.str();
    Vectors ours = readCsv(csv);

    int compared = 0;
    for (const auto& [name, expected] : theirs) {
        // Time is the axis, and a node that only one side has cannot be compared.
        if (name == "time" || ours.count(name) == 0) continue;
        ++compared;
        double swing = 0, worst = 0, worstAt = 0;
        // The swing is the largest magnitude, measured from 0 and not from peak to peak: a node
        // moving between 4 V and 5 V counts as 5.
        for (const auto& v : expected) swing = std::max(swing, std::abs(v));
        for (size_t k = 0; k < expected.size(); ++k) {
            const double t = theirs["time"][k].real();
            const auto& times = ours["time"];
            const auto after = std::lower_bound(times.begin(), times.end(), t,
                                                [](const std::complex<double>& a, double b) { return a.real() < b; });
            // Kept between 1 and the last index so that j - 1 and j both exist, which needs at
            // least two rows in our CSV.
            const size_t j = std::clamp<size_t>(after - times.begin(), 1, times.size() - 1);
            const double t0 = times[j - 1].real(), t1 = times[j].real();
            // Linear weight between the two neighbours: for t0 = 1 us, t1 = 3 us and t = 1.5 us, w
            // is 0.25, so the value is three quarters of the earlier sample and one quarter of the
            // later. Outside our time range the nearest end sample is used.
            const double w = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
            const double value = ours[name][j - 1].real() * (1 - w) + ours[name][j].real() * w;
            const double d = std::abs(value - expected[k].real());
            if (d > worst) {
                worst = d;
                worstAt = t;
            }
        }
        EXPECT_LE(worst, twin.tolerance * swing) << twin.bench << ": " << name << " differs by " << worst << " at "
                                                 << worstAt;
        std::printf("%-16s %-8s worst difference %.3g of a swing of %.3g\n", twin.bench, name.c_str(), worst, swing);
    }
    // Without this, names that failed to match would let the test pass with nothing compared.
    EXPECT_GE(compared, 2);
#endif
}

INSTANTIATE_TEST_SUITE_P(Examples, BehaviouralSourceCrossCheck, ::testing::ValuesIn(twins),
                         [](const ::testing::TestParamInfo<BehaviouralTwin>& info) {
                             // GoogleTest names allow no dot, so gain_stage.cir becomes
                             // gain_stage.
                             std::string name = info.param.bench;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace velmo::testing
