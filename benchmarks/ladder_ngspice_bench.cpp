// An RC ladder driven by a PULSE, N sections of 1 kohm and 1 pF, run whole
// by `velmo run` and by `ngspice -b` on the same circuit, one after the
// other on one core, at N = 100, 1,000 and 5,000 nodes (or the sizes given).
// Each side writes the last node's voltage per timepoint (velmo a CSV of
// `.print`, ngspice a raw file of `.save`), so both do the same output work
// and each one's timepoints can be counted. Printed per size, best of the
// rounds: the whole run; reading and setting up (the same circuit with
// `.op` in place of `.tran`, solved once); the transient (whole less
// set-up) per node per timepoint; and velmo's ratio to ngspice in each.
//
//   build/benchmarks/ladder_ngspice_bench [--nodes N]... [--rounds R] [--velmo PATH]
//
// Exits 1 when ngspice is missing or either side fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchmarks/tool_runs.h"

namespace {

using velmo::benchmarks::runTool;
using velmo::benchmarks::writeFile;

// The ladder's elements, the same text for both simulators.
std::string ladderCards(int nodes) {
    std::string text = "V1 n0 0 PULSE(0 1 0 1n 1n 5u 10u)\n";
    for (int k = 1; k <= nodes; ++k) {
        const std::string here = "n" + std::to_string(k);
        text += "R" + std::to_string(k) + " n" + std::to_string(k - 1) + " " + here + " 1k\n";
        text += "C" + std::to_string(k) + " " + here + " 0 1p\n";
    }
    return text;
}

std::string velmoDeck(int nodes, bool transient) {
    return "* rc ladder of " + std::to_string(nodes) + " sections\n" + ladderCards(nodes) +
           (transient ? ".tran 10n 20u\n" : ".op\n") + ".print v(n" + std::to_string(nodes) + ")\n";
}

std::string ngspiceDeck(int nodes, bool transient) {
    return "* rc ladder of " + std::to_string(nodes) + " sections\n.options acct\n" + ladderCards(nodes) +
           (transient ? ".tran 10n 20u\n" : ".op\n") + ".save v(n" + std::to_string(nodes) + ")\n.end\n";
}

long countLines(const std::string& path) {
    std::ifstream in(path);
    long lines = 0;
    std::string line;
    while (std::getline(in, line)) ++lines;
    return lines;
}

// The number after `key` in ngspice's accounting output, or -1.
long accountedNumber(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(key);
        if (at == std::string::npos) continue;
        const size_t equals = line.find('=', at);
        if (equals != std::string::npos) return std::atol(line.c_str() + equals + 1);
    }
    return -1;
}

struct Side {
    double whole = 1e300;
    double setUp = 1e300;
    long timepoints = 0;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int rounds = 3;
    std::string velmo = VELMO_TOOL;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--nodes") == 0 && hasValue) sizes.push_back(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--velmo") == 0 && hasValue) velmo = argv[++i];
        else {
            std::fprintf(stderr, "usage: ladder_ngspice_bench [--nodes N]... [--rounds R] [--velmo PATH]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {100, 1000, 5000};
    if (rounds < 1 || std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 1; })) {
        std::fprintf(stderr, "ladder_ngspice_bench: --nodes and --rounds want 1 or more\n");
        return 2;
    }
    if (!velmo::benchmarks::onPath("ngspice")) {
        std::fprintf(stderr, "ladder_ngspice_bench: ngspice is not installed (Debian: apt-get install ngspice)\n");
        return 1;
    }
    velmo::benchmarks::pinToThisCore();
    const std::string dir = velmo::benchmarks::scratchFolder("ladder-ngspice");
    if (dir.empty()) return 1;

    std::printf("RC ladder with a PULSE, .tran 10n 20u; best of %d rounds, one core\n", rounds);
    std::printf("%7s | %-22s | %-22s | %-30s\n", "", "whole run (s)", "reading and setting up (s)",
                "transient (ns per node per timepoint)");
    std::printf("%7s | %7s %7s %6s | %7s %7s %6s | %9s %9s %6s %8s\n", "nodes", "velmo", "ngspice", "ratio",
                "velmo", "ngspice", "ratio", "velmo", "ngspice", "ratio", "points");
    bool failed = false;
    for (int nodes : sizes) {
        const std::string base = dir + "/ladder" + std::to_string(nodes);
        writeFile(base + ".cir", velmoDeck(nodes, true));
        writeFile(base + "-op.cir", velmoDeck(nodes, false));
        writeFile(base + ".sp", ngspiceDeck(nodes, true));
        writeFile(base + "-op.sp", ngspiceDeck(nodes, false));
        Side ours, theirs;
        for (int round = 0; round < rounds; ++round) {
            const auto whole = runTool({velmo, "run", base + ".cir", "--csv", base + ".csv"});
            const auto setUp = runTool({velmo, "run", base + "-op.cir"});
            if (!whole.ok || !setUp.ok) ours.failed = true;
            ours.whole = std::min(ours.whole, whole.seconds);
            ours.setUp = std::min(ours.setUp, setUp.seconds);
            ours.timepoints = countLines(base + ".csv") - 1;   // less the header

            const auto spiceWhole =
                runTool({"ngspice", "-b", "-r", base + ".raw", base + ".sp"}, 0, base + ".log");
            const auto spiceSetUp = runTool({"ngspice", "-b", "-r", base + "-op.raw", base + "-op.sp"});
            if (!spiceWhole.ok || !spiceSetUp.ok) theirs.failed = true;
            theirs.whole = std::min(theirs.whole, spiceWhole.seconds);
            theirs.setUp = std::min(theirs.setUp, spiceSetUp.seconds);
            theirs.timepoints = accountedNumber(base + ".log", "Accepted timepoints");
        }
        if (ours.failed || theirs.failed || ours.timepoints < 1 || theirs.timepoints < 1) {
            std::fprintf(stderr, "ladder_ngspice_bench: %d nodes: %s failed\n", nodes,
                         ours.failed || ours.timepoints < 1 ? "velmo" : "ngspice");
            failed = true;
            continue;
        }
        const auto perPoint = [nodes](const Side& side) {
            return std::max(0.0, side.whole - side.setUp) * 1e9 / (static_cast<double>(side.timepoints) * nodes);
        };
        std::printf("%7d | %7.3f %7.3f %5.2fx | %7.3f %7.3f %5.2fx | %9.1f %9.1f %5.2fx %4ld/%ld\n", nodes,
                    ours.whole, theirs.whole, ours.whole / theirs.whole, ours.setUp, theirs.setUp,
                    ours.setUp / theirs.setUp, perPoint(ours), perPoint(theirs), perPoint(ours) / perPoint(theirs),
                    ours.timepoints, theirs.timepoints);
    }
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
