// The 4-bit counter example clocked at 10 MHz, run whole by `velmo run`
// and by Icarus Verilog's `vvp` on the same counter in Verilog
// (counter4.v beside this file), one after the other on one core; with
// Verilator (`verilator --binary --timing`) as well where it is installed.
// Each tool's best of several rounds counts; printed: the wall time of each
// (start-up included, as a user waits for it) and its ratio to vvp's.
// Both sides check the count they end with, so neither skips the work.
//
//   build/benchmarks/counter_vvp_bench [--periods N] [--rounds R] [--velmo PATH]...
//
// Several --velmo give several builds side by side (main against a branch,
// say). Exits 1 when iverilog or vvp is missing or a tool fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "benchmarks/tool_runs.h"

namespace {

using velmo::benchmarks::ToolRun;
using velmo::benchmarks::runTool;

struct Contender {
    std::string label;
    std::vector<std::string> argv;
    double best = 1e300;
    bool failed = false;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    long periods = 1000000;
    int rounds = 3;
    std::vector<std::string> velmos;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--periods") == 0 && hasValue) periods = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--velmo") == 0 && hasValue) velmos.push_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: counter_vvp_bench [--periods N] [--rounds R] [--velmo PATH]...\n");
            return 2;
        }
    }
    if (periods < 2 || rounds < 1) {
        std::fprintf(stderr, "counter_vvp_bench: --periods wants 2 or more, --rounds 1 or more\n");
        return 2;
    }
    if (velmos.empty()) velmos.push_back(VELMO_TOOL);
    for (const char* tool : {"iverilog", "vvp"})
        if (!velmo::benchmarks::onPath(tool)) {
            std::fprintf(stderr, "counter_vvp_bench: %s is not installed (Debian: apt-get install iverilog)\n", tool);
            return 1;
        }
    velmo::benchmarks::pinToThisCore();
    const std::string dir = velmo::benchmarks::scratchFolder("counter-vvp");
    if (dir.empty()) return 1;

    // The count at the stop time: every rising edge but the first (held
    // in reset), the last one's outputs 45 ns before the stop.
    const long count = (periods - 1) % 16;
    const std::string stop = std::to_string(periods * 100) + "n";
    velmo::benchmarks::writeFile(dir + "/counter4.velmo", readAll(VELMO_EXAMPLES "/counter4.velmo"));
    velmo::benchmarks::writeFile(dir + "/counter.cir",
                                 "* the counter clocked " + std::to_string(periods) + " times\n"
                                 ".tran " + stop + "\n"
                                 "XU1 counter4.velmo CLK=clk RST=rst EN=en Q[3:0]=q CO=co PARAMS: TPD=5n\n"
                                 ".bus q[3:0]\n"
                                 ".clock clk 100n DELAY=50n\n"
                                 ".pulse rst 0 120n\n"
                                 ".level en 1\n"
                                 ".check at " + stop + " q=" + std::to_string(count) + "\n");

    std::vector<Contender> contenders;
    for (const std::string& v : velmos)
        contenders.push_back({"velmo run (" + v + ")", {v, "run", dir + "/counter.cir"}});
    const std::string define = "-DPERIODS=" + std::to_string(periods);
    const std::string verilog = VELMO_BENCHMARKS "/counter4.v";
    struct Form {
        const char* label;
        const char* extra;
        const char* file;
    };
    const Form forms[] = {{"vvp, on the rising edge", nullptr, "/edge.vvp"},
                          {"vvp, on every input change", "-DEVERY_INPUT_CHANGE", "/every.vvp"}};
    for (const Form& form : forms) {
        std::vector<std::string> compile = {"iverilog", define, "-o", dir + form.file, verilog};
        if (form.extra != nullptr) compile.insert(compile.begin() + 1, form.extra);
        if (!runTool(compile).ok) {
            std::fprintf(stderr, "counter_vvp_bench: iverilog could not compile %s\n", verilog.c_str());
            return 1;
        }
        contenders.push_back({form.label, {"vvp", "-n", dir + form.file}});
    }
    if (velmo::benchmarks::onPath("verilator")) {
        const ToolRun built = runTool({"verilator", "--binary", "--timing", "-O3", define, "--top-module", "bench",
                                       "--Mdir", dir + "/verilated", "-o", "bench", verilog});
        if (built.ok) contenders.push_back({"verilator --binary --timing", {dir + "/verilated/bench"}});
        else std::printf("verilator is installed but could not build the counter; left out\n");
    } else {
        std::printf("verilator is not installed: its figure is left out\n");
    }

    const std::string output = dir + "/output.txt";
    const std::string expected = "q=" + std::to_string(count);
    for (int round = 0; round < rounds; ++round)
        for (Contender& c : contenders) {
            const ToolRun run = runTool(c.argv, 0, output);
            const bool isVelmo = c.argv.size() == 3 && c.argv[1] == "run";
            if (!run.ok || (!isVelmo && readAll(output).find(expected) == std::string::npos)) c.failed = true;
            c.best = std::min(c.best, run.seconds);
        }

    double vvp = 0;
    for (const Contender& c : contenders)
        if (c.label == forms[0].label) vvp = c.best;
    std::printf("4-bit counter, %ld clock periods at 10 MHz, best of %d rounds, one core\n", periods, rounds);
    std::printf("%-60s %9s %10s\n", "", "seconds", "x vvp");
    bool failed = false;
    for (const Contender& c : contenders) {
        std::printf("%-60s %9.3f %9.2fx%s\n", c.label.c_str(), c.best, c.best / vvp,
                    c.failed ? "  (FAILED: wrong count or exit status)" : "");
        failed = failed || c.failed;
    }
    std::printf("(x vvp: against vvp on the rising edge)\n");
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
