// N 4-bit counter parts (examples/counter4.velmo) on one 10 MHz clock, for
// N = 1, 10, 100, 1,000 and 10,000, run whole by `velmo run` on one core.
// Each size runs twice: to 10 ns (reading, setting up and booting the
// parts: the start-up) and for about 2,000,000 part edges in all. Printed
// per size: the start-up, the time per part edge (one part seeing one clock
// edge: the difference of the two runs over N times the clock edges), and
// the memory per part (peak memory over N = 1's, per added part, the
// bench's own objects included). Best of several rounds. Then, for this
// build in this process, the start of the 10,000-part bench split into
// reading, building the circuit and the parts' setup slots (processor
// time): what comes before its first instant.
//
//   build/benchmarks/counters_scale_bench [--rounds R] [--velmo PATH]...
//
// Several --velmo give several builds side by side. Exits 1 when a run
// fails or ends with the wrong count.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/quiet_parts.h"
#include "benchmarks/tool_runs.h"
#include "testbench/circuit/bench_circuit.h"
#include "testbench/file/bench_parser.h"

namespace {

using velmo::benchmarks::ToolRun;
using velmo::benchmarks::runTool;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// N counters on clk; the first and the last checked at the stop time.
std::string benchText(int parts, long periods, const std::string& stop) {
    std::string text = "* " + std::to_string(parts) + " counters on one clock\n.tran " + stop + "\n";
    for (int i = 1; i <= parts; ++i)
        text += "XU" + std::to_string(i) + " counter4.velmo CLK=clk RST=rst EN=en Q[3:0]=q" + std::to_string(i) +
                " CO=co" + std::to_string(i) + " PARAMS: TPD=5n\n";
    text += ".clock clk 100n DELAY=50n\n.pulse rst 0 120n\n.level en 1\n";
    if (periods > 0) {
        const std::string count = std::to_string((periods - 1) % 16);
        text += ".bus q1[3:0]\n.check at " + stop + " q1=" + count + "\n";
        if (parts > 1) {
            const std::string last = "q" + std::to_string(parts);
            text += ".bus " + last + "[3:0]\n.check at " + stop + " " + last + "=" + count + "\n";
        }
    }
    return text;
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using Quiet = velmo::benchmarks::QuietParts;

// Reading, building and the setup slots of the bench at `path`, best of
// `rounds`, in milliseconds of processor time; false when it fails.
bool startPhases(const std::string& path, int rounds, double phases[3]) {
    using namespace velmo::testbench;
    ModelLibrary library;
    std::string error;
    if (!library.open(VELMO_MODEL_LIBRARY, error)) return false;
    for (int i = 0; i < 3; ++i) phases[i] = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const double t0 = processorSeconds();
        BenchFile bench;
        velmo::Diagnostic unread;
        if (!readBench(path, bench, unread)) return false;
        const double t1 = processorSeconds();
        Quiet quiet;
        auto circuit = std::make_unique<BenchCircuit>();
        circuit->wantSignals = false;   // as velmo run without --vcd
        velmo::Diagnostic problem;
        if (!buildCircuit(bench, library, quiet, *circuit, problem)) {
            error = problem.text;
            return false;
        }
        const double t2 = processorSeconds();
        for (auto& part : circuit->parts) part->setupDigital();
        const double t3 = processorSeconds();
        const double took[3] = {t1 - t0, t2 - t1, t3 - t2};
        for (int i = 0; i < 3; ++i) phases[i] = std::min(phases[i], took[i] * 1e3);
    }
    return true;
}

struct Size {
    int parts;
    long periods;
    double startup = 1e300, run = 1e300;
    long kilobytes = 0;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::vector<std::string> velmos;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--velmo") == 0 && hasValue) velmos.push_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: counters_scale_bench [--rounds R] [--velmo PATH]...\n");
            return 2;
        }
    }
    if (velmos.empty()) velmos.push_back(VELMO_TOOL);
    velmo::benchmarks::pinToThisCore();
    const std::string dir = velmo::benchmarks::scratchFolder("counters-scale");
    if (dir.empty()) return 1;
    velmo::benchmarks::writeFile(dir + "/counter4.velmo", readAll(VELMO_EXAMPLES "/counter4.velmo"));

    const int partCounts[] = {1, 10, 100, 1000, 10000};
    bool failed = false;
    std::printf("N counters on one 10 MHz clock, best of %d rounds, one core\n", rounds);
    // One table per build; the builds take turns in each round and size,
    // so that a change in the machine's load falls on all of them alike.
    std::vector<std::vector<Size>> tables(velmos.size());
    for (int n : partCounts) {
        // About 2,000,000 part edges per size, and at least 50 periods.
        const long periods = std::max(50L, 1000000L / n);
        velmo::benchmarks::writeFile(dir + "/start" + std::to_string(n) + ".cir", benchText(n, 0, "10n"));
        velmo::benchmarks::writeFile(dir + "/run" + std::to_string(n) + ".cir",
                                     benchText(n, periods, std::to_string(periods * 100) + "n"));
        for (std::vector<Size>& sizes : tables) sizes.push_back(Size{n, periods});
    }
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < std::size(partCounts); ++k)
            for (size_t v = 0; v < velmos.size(); ++v) {
                Size& s = tables[v][k];
                const std::string n = std::to_string(s.parts);
                const ToolRun start = runTool({velmos[v], "run", dir + "/start" + n + ".cir"});
                const ToolRun run = runTool({velmos[v], "run", dir + "/run" + n + ".cir"});
                s.failed = s.failed || !start.ok || !run.ok;
                s.startup = std::min(s.startup, start.seconds);
                s.run = std::min(s.run, run.seconds);
                if (s.kilobytes == 0 || start.peakKilobytes < s.kilobytes) s.kilobytes = start.peakKilobytes;
            }
    for (size_t v = 0; v < velmos.size(); ++v) {
        const std::vector<Size>& sizes = tables[v];
        std::printf("\n%s\n%8s %12s %16s %16s\n", velmos[v].c_str(), "N", "start-up ms", "ns per part edge",
                    "KB per part");
        for (const Size& s : sizes) {
            const double partEdges = static_cast<double>(s.parts) * 2.0 * static_cast<double>(s.periods);
            std::printf("%8d %12.1f %16.1f ", s.parts, s.startup * 1e3, (s.run - s.startup) / partEdges * 1e9);
            if (s.parts > 1)
                std::printf("%16.2f", static_cast<double>(s.kilobytes - sizes.front().kilobytes) / (s.parts - 1));
            else
                std::printf("%16s", "-");
            std::printf("%s\n", s.failed ? "  (FAILED: a run failed or counted wrong)" : "");
            failed = failed || s.failed;
        }
    }
    double phases[3];
    if (startPhases(dir + "/start10000.cir", rounds, phases))
        std::printf("\nthis build, 10,000 parts, before the first instant (processor time): read %.1f ms, build "
                    "%.1f ms, setup slots %.1f ms: %.1f ms\n",
                    phases[0], phases[1], phases[2], phases[0] + phases[1] + phases[2]);
    else
        failed = true;
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
