// A .step of 16 points run on one core and on eight, side by side in one
// run: each point is the same bench (a comparator part on an RC, with a
// .meas of its delay) read again with its own value, so the points share
// nothing but the loaded library and the eight-core run should take about
// an eighth of the one-core time; the target is at most a fifth. Best of
// several rounds of each, alternated so that a busy machine slows both.
//
//   build/benchmarks/step_scaling_bench [--rounds R] [--points N]
//
// Exits 1 when a run fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testbench/bench_run.h"
#include "testbench/circuit/model_library.h"
#include "testbench/file/bench_parser.h"
#include "testbench/lines/step_lines.h"

namespace {

using namespace velmo::testbench;

std::string benchText(int points) {
    return "* A comparator part on an RC, its delay over the resistor\n"
           ".param r=1k\n"
           ".step param r 1k " + std::to_string(points) + "k 1k\n"
           ".tran 1u 20m\n"
           "V1 in 0 SIN(2.5 2.5 1k)\n"
           "R1 in inp {r}\n"
           "C1 inp 0 100n\n"
           "V2 inn 0 2.5\n"
           "XU1 comparator.velmo INP=inp INN=inn OUT=out\n"
           ".meas tran tcross WHEN V(inp)=2.5 RISE=2\n"
           ".check meas tcross MIN=0 MAX=20m\n";
}

double secondsOf(const BenchFile& bench, const ModelLibrary& library, unsigned jobs) {
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    const BenchOutcome outcome = runSteps(bench, {}, library, {}, out, jobs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (outcome.exitCode() != 0) {
        std::fprintf(stderr, "the stepped bench failed on %u cores:\n%s", jobs, out.str().c_str());
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3, points = 16;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--points") == 0) points = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmo-step-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VELMO_EXAMPLES "/comparator.velmo", dir / "comparator.velmo",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string path = (dir / "steps.cir").string();
    std::ofstream(path) << benchText(points);
    ModelLibrary library;
    BenchFile bench;
    std::string error;
    if (!library.open(VELMO_MODEL_LIBRARY, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (velmo::Diagnostic problem; !readBench(path, bench, problem)) {
        std::fprintf(stderr, "%s\n", velmo::compilerLine(problem).c_str());
        return 1;
    }
    double one = 1e300, eight = 1e300;
    for (int round = 0; round < rounds; ++round) {
        one = std::min(one, secondsOf(bench, library, 1));
        eight = std::min(eight, secondsOf(bench, library, 8));
    }
    std::filesystem::remove_all(dir);
    std::printf(".step over %d points (best of %d; the machine has %u cores)\n", points, rounds,
                std::thread::hardware_concurrency());
    std::printf("  1 core    %8.3f s\n", one);
    std::printf("  8 cores   %8.3f s   %.3f of one core (target at most 0.200: %s)\n", eight, eight / one,
                eight / one <= 0.2 ? "met" : "not met");
    return 0;
}
