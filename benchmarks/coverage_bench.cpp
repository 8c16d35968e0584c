// Script coverage's cost: whole `velmo test` processes on two benches, each
// without and with --coverage, interleaved so that a busy machine slows
// both alike. The counter is what most benches are (a few statements per
// edge, the bench's kernel and the VCD-free run around them); the busy
// loop is the worst case, the script's own statements nearly all of the
// run. Also, in process, the same busy script on the engine alone with and
// without counting, which is the statement loop's own share.
//
//   coverage_bench [PERIODS]     (default 200000 clock periods)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchmarks/tool_runs.h"
#include "velmo/engine.h"

namespace fs = std::filesystem;
using velmo::benchmarks::runTool;

namespace {

// A script busy in every event: a loop of arithmetic per clock edge.
constexpr const char* kBusyScript =
    "PIN CLK\nPIN Q[8]\nINT I, S\n"
    "ON EVENT EI_INPUT\n"
    "  IF CLK = POSEDGE THEN\n"
    "    S = 0\n"
    "    FOR I = 1 TO 200\n"
    "      S = S + I * 3 MOD 7\n"
    "      IF S > 1000 THEN S = S - 1000\n"
    "    NEXT I\n"
    "    Q = S MOD 256\n"
    "  ENDIF\n"
    "ENDON\n";

struct Pair {
    double plain = 1e30, covered = 1e30;   // best of the runs, seconds
};

bool timePair(const std::vector<std::string>& plain, const std::vector<std::string>& covered, int runs, Pair& best) {
    for (int k = 0; k < runs; ++k) {
        const velmo::benchmarks::ToolRun a = runTool(plain), b = runTool(covered);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "coverage_bench: velmo test did not pass (status %d, %d)\n", a.status, b.status);
            return false;
        }
        best.plain = std::min(best.plain, a.seconds);
        best.covered = std::min(best.covered, b.seconds);
    }
    return true;
}

// The busy script on the engine alone: `edges` input changes, half rising.
class ClockHost final : public velmo::Host {
public:
    int level = 0;
    int readPin(int, int& previous) override {
        previous = 1 - level;
        return level;
    }
    void drivePin(int, int) override {}
    void setCallback(double, int) override {}
    double timeNow() override { return 0; }
    bool getProperty(const std::string&, std::string&) override { return false; }
    void logMessage(const std::string&) override {}
};

double engineSeconds(bool counting, long edges) {
    velmo::Engine engine;
    std::string message;
    if (!engine.compile(kBusyScript, message)) {
        std::fprintf(stderr, "coverage_bench: %s\n", message.c_str());
        std::exit(1);
    }
    if (counting) engine.countCoverage();
    ClockHost host;
    engine.boot(host, message);
    const auto start = std::chrono::steady_clock::now();
    for (long e = 0; e < edges; ++e) {
        host.level = static_cast<int>(e & 1);
        if (!engine.onInputChange(host, message)) {
            std::fprintf(stderr, "coverage_bench: %s\n", message.c_str());
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long periods = argc > 1 ? std::atol(argv[1]) : 200000;
    if (argc > 2 || periods < 2) {
        std::fprintf(stderr, "usage: coverage_bench [PERIODS]   (2 or more clock periods)\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / "velmo-coverage-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(VELMO_EXAMPLES "/counter4.velmo", dir / "counter4.velmo");
    std::ofstream(dir / "busy.velmo") << kBusyScript;
    std::ofstream(dir / "counter.cir") << ".tran " << periods * 10 << "n\n"
                                       << "XU1 counter4.velmo CLK=clk RST=rst EN=en Q[3:0]=q CO=co PARAMS: TPD=2n\n"
                                       << ".clock clk 10n\n.pulse rst 0 15n\n.level en 1\n";
    // Half the periods: each rising edge is some thousand statements.
    std::ofstream(dir / "busy.cir") << ".tran " << periods * 5 << "n\nXU1 busy.velmo CLK=clk Q[7:0]=q\n.clock clk 10n\n";
    velmo::benchmarks::pinToThisCore();
    const std::string velmo = VELMO_TOOL;
    const std::string info = (dir / "run.info").string();
    std::printf("%-34s %10s %10s %8s\n", "velmo test, best of 5", "plain s", "coverage s", "ratio");
    for (const char* bench : {"counter.cir", "busy.cir"}) {
        const std::string path = (dir / bench).string();
        Pair best;
        if (!timePair({velmo, "test", path, "-q", "-j", "1"}, {velmo, "test", path, "-q", "-j", "1", "--coverage", info}, 5,
                      best))
            return 1;
        std::printf("%-34s %10.3f %10.3f %8.3f\n", bench, best.plain, best.covered, best.covered / best.plain);
    }
    // In process: the statement loop alone, counting and not.
    const long edges = periods;
    double plain = 1e30, counted = 1e30;
    for (int k = 0; k < 5; ++k) {
        plain = std::min(plain, engineSeconds(false, edges));
        counted = std::min(counted, engineSeconds(true, edges));
    }
    std::printf("%-34s %10.3f %10.3f %8.3f\n", "busy script, engine alone", plain, counted, counted / plain);
    fs::remove_all(dir);
    return 0;
}
