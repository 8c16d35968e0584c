// The bench's .meas results against ngspice's on the same decks, written
// as ngspice users write them (titles, control blocks, $ comments) and run
// unchanged by both: every result in order, within 1e-3 of ngspice's
// value, or within one TMAX for a time (each solver chooses its own
// timepoints, at most TMAX apart, and a crossing is found between two of
// them). A deck whose control block sweeps a parameter (foreach with
// alterparam) runs on the bench as the same points of a .step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/temp_files.h"
#include "testbench/analogue/spice_value.h"
#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/circuit/model_library.h"
#include "testbench/lines/step_lines.h"
#include "tests/analogue/measure_decks.h"

namespace velmo::testing {
namespace {

struct Result {
    std::string name;
    double value = 0;
};

// The "NAME = VALUE ..." lines of a run's output, in order, each behind
// its .step point's prefix when it has one.
std::vector<Result> results(const std::string& output) {
    static const std::regex line(R"(^(?:step \S+: )?([a-z_][a-z0-9_]*) += +(\S+))");
    std::vector<Result> out;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line)) out.push_back({m[1], std::stod(m[2])});
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names whose results are times: TRIG/TARG, WHEN and the *_AT forms
// of .meas tran.
std::vector<std::string> timeResults(const std::string& deck) {
    static const std::regex meas(R"(^\.meas(?:ure)? +tran +(\w+) +(trig|when|min_at|max_at)\b)", std::regex::icase);
    std::vector<std::string> out;
    std::istringstream in(deck);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, meas)) out.push_back(testbench::lower(m[1]));
    }
    return out;
}

// A control block's "foreach VAR V1 V2 ..." and "alterparam NAME = $VAR"
// as the .step the bench runs; line 0 when the deck sweeps nothing.
testbench::StepLine sweepOf(const std::string& deck) {
    static const std::regex foreach(R"(^\s*foreach\s+(\w+)\s+(.*)$)");
    static const std::regex alter(R"(^\s*alterparam\s+(\w+)\s*=\s*\$(\w+))");
    testbench::StepLine step;
    std::istringstream in(deck);
    std::vector<double> values;
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, foreach)) {
            std::istringstream words(m[2].str());
            for (std::string w; words >> w;) {
                double v = 0;
                std::string why;
                if (analogue::parseSpiceValue(w, v, why)) values.push_back(v);
            }
        } else if (std::regex_search(text, m, alter)) {
            step.line = 1;
            step.name = testbench::lower(m[1]);
            step.written = m[1];
            step.values = values;
        }
    }
    return step;
}

class NgspiceMeasures : public ::testing::TestWithParam<const char*> {};

TEST_P(NgspiceMeasures, AgreeWithNgspice) {
#ifndef VELMO_NGSPICE
    GTEST_SKIP() << "ngspice was not found when this was built (VELMO_REQUIRE_PEERS=ON makes that an error)";
#else
    const std::string deck = std::string(VELMO_ANALOGUE_DECKS) + "/" + GetParam();
    const std::string log = ownTempPath(std::string(GetParam()) + ".log");
    const RemovedOnSuccess files{log};
    const std::string command = std::string(VELMO_NGSPICE) + " -b " + deck + " > " + log + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ngspice failed on " << deck << ", see " << log;
    const std::vector<Result> theirs = results(readFile(log));

    testbench::BenchFile bench;
    Diagnostic problem;
    ASSERT_TRUE(testbench::readBench(deck, bench, problem)) << compilerLine(problem);
    std::string error;
    const std::string text = readFile(deck);
    bench.sweep = sweepOf(text);
    testbench::ModelLibrary library;
    ASSERT_TRUE(library.open(VELMO_MODEL_LIBRARY, error)) << error;
    std::ostringstream out;
    const testbench::BenchOutcome outcome =
        bench.sweep.line != 0 ? testbench::runSteps(bench, {}, library, {}, out, 0)
                              : testbench::runBench(bench, library, {}, out);
    ASSERT_EQ(outcome.exitCode(), 0) << out.str();
    const std::vector<Result> ours = results(out.str());

    // ngspice runs the deck once more after a control block's loop: its
    // first results are the points'.
    ASSERT_FALSE(ours.empty());
    ASSERT_GE(theirs.size(), ours.size()) << readFile(log);
    const std::vector<std::string> times = timeResults(text);
    const double tmax = static_cast<double>(bench.maxStep) * 1e-12;
    for (size_t k = 0; k < ours.size(); ++k) {
        ASSERT_EQ(ours[k].name, theirs[k].name) << "result " << k;
        const double difference = std::fabs(ours[k].value - theirs[k].value);
        const bool time = std::find(times.begin(), times.end(), ours[k].name) != times.end();
        const double allowed = std::max(1e-3 * std::fabs(theirs[k].value), time ? tmax : 0.0);
        EXPECT_LE(difference, allowed) << GetParam() << ": " << ours[k].name << " is " << ours[k].value
                                       << ", ngspice's " << theirs[k].value;
        std::printf("%-20s %-10s %.6e  ngspice %.6e\n", GetParam(), ours[k].name.c_str(), ours[k].value,
                    theirs[k].value);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Decks, NgspiceMeasures, ::testing::ValuesIn(kMeasureDecks),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace velmo::testing
