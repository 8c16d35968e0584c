// Reading and setting up a large analogue bench: a ladder of N resistors
// from a source, with .op (every node printed, so every node is a signal),
// read, built and solved at N = 1,000, 10,000 and 30,000. Printed: the
// time of each and per element, and the largest ladder's time per element
// over the smallest's, which stays near 1 when setup grows linearly.
// Exits non-zero when a bench does not read, build or solve.
//
//   build/benchmarks/analogue_setup_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "benchmarks/quiet_parts.h"
#include "testbench/circuit/bench_circuit.h"
#include "testbench/circuit/model_library.h"
#include "testbench/file/bench_parser.h"

namespace {

using namespace velmo::testbench;

using Quiet = velmo::benchmarks::QuietParts;

std::string ladder(int n) {
    std::string text = "* resistor ladder\n.op\nV1 n0 0 DC 1\n";
    for (int k = 0; k < n; ++k)
        text += "R" + std::to_string(k + 1) + " n" + std::to_string(k) + " n" + std::to_string(k + 1) + " 1\n";
    return text + "R0 n" + std::to_string(n) + " 0 1\n";
}

// Seconds to read, build and solve the ladder; negative when it failed.
double setUp(const ModelLibrary& library, const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    BenchFile bench;
    std::string error;
    velmo::Diagnostic problem;
    Quiet quiet;
    BenchCircuit circuit;
    std::ostringstream out;
    velmo::Diagnostic unread;
    if (!parseBench("ladder.cir", text, bench, unread) || !buildCircuit(bench, library, quiet, circuit, problem) ||
        !circuit.analogue->runOperatingPoint(bench, nullptr, out)) {
        std::fprintf(stderr, "%s%s%s\n", unread.text.c_str(), problem.text.c_str(), out.str().c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    ModelLibrary library;
    std::string error;
    if (!library.open(VELMO_MODEL_LIBRARY, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int sizes[] = {1000, 10000, 30000};
    double perElement[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::string text = ladder(sizes[k]);
        double best = 1e300;
        for (int round = 0; round < 3; ++round) {
            const double seconds = setUp(library, text);
            if (seconds < 0) return 1;
            best = std::min(best, seconds);
        }
        perElement[k] = best / sizes[k];
        std::printf("ladder of %6d resistors: read, built and solved in %8.3f s, %7.0f ns per element\n", sizes[k],
                    best, perElement[k] * 1e9);
    }
    std::printf("time per element, 30,000 over 1,000: %.2f (linear: about 1)\n", perElement[2] / perElement[0]);
    return 0;
}
