// Cost of the analogue bracket. A script with NODE pins is evaluated at
// every solver load from its committed state and committed at every accept;
// that cost must follow what an evaluation touches, not the size of the
// script's state. The same small evaluation runs with a 65,536-cell array
// that only the boot writes and with a one-cell array; the program prints
// the ratio of the two (target: at most 1.2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using velmo::Engine;
using velmo::testing::TestHost;

std::string bufferScript(int cells) {
    const std::string last = std::to_string(cells - 1);
    return "NODE IN, V(OUT)\n"
           "INT BUF[" + std::to_string(cells) + "]\n"
           "INT I, N\n"
           "FLOAT X\n"
           "ON BOOT\n"
           "  FOR I = 0 TO " + last + "\n"
           "    BUF[I] = I\n"
           "  NEXT I\n"
           "ENDON\n"
           "X = V(IN) * 2 + BUF[" + last + "] * 0\n"
           "N = N + 1\n"
           "OUT = X AFTER 1u\n";
}

// One accepted timepoint as the solver makes it: three loads (Newton
// iterations at the same time, and a retried step) and the accept.
void BM_Timepoint(benchmark::State& state) {
    Engine engine;
    TestHost host;
    host.voltages = {1.0};
    std::string error;
    if (!engine.compile(bufferScript(static_cast<int>(state.range(0))), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double t = 0;
    if (!engine.runAt(host, t, error, false)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        t += 1e-6;
        host.now = t;
        bool ok = engine.runAt(host, t, error, false) && engine.runAt(host, t, error, false) &&
                  engine.runAt(host, t + 1e-7, error, false) && engine.runAt(host, t, error, true);
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine.commit(host);
        if (host.breaks.size() > 4096) host.breaks.clear();
    }
}
BENCHMARK(BM_Timepoint)->Arg(1)->Arg(65536)->Unit(benchmark::kMicrosecond);

// Console output as usual, plus the best CPU time per timepoint of each
// array size over the rounds: on a shared machine the best run is the one
// least disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> timePerIteration;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const double time = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const auto known = timePerIteration.find(run.benchmark_name());
            if (known == timePerIteration.end() || time < known->second) timePerIteration[run.benchmark_name()] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The two sizes take turns, so that a change of load favours neither.
    constexpr int kRounds = 4;
    RatioReporter reporter;
    for (int round = 0; round < kRounds; ++round) benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto small = reporter.timePerIteration.find("BM_Timepoint/1");
    const auto large = reporter.timePerIteration.find("BM_Timepoint/65536");
    if (small != reporter.timePerIteration.end() && large != reporter.timePerIteration.end())
        std::printf("BUF[65536] / BUF[1] time per timepoint: %.3f\n", large->second / small->second);
    benchmark::Shutdown();
    return 0;
}
