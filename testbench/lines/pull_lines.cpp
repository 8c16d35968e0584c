/*
 * Reads .pullup and .pulldown lines into one record per net, and places each as a weak level on
 * its net. Both kinds share the reading and placing code and differ only in the level, which the
 * record carries from one step to the other.
 */
#include "testbench/circuit/placement.h"
#include "testbench/circuit/stimuli.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readPull(BenchLine& line, BenchFile& bench, Level level) {
    // Checked before the loop, which would otherwise accept a line without nets and keep nothing.
    if (line.atEnd()) return line.fail("name the nets to pull");
    while (!line.atEnd()) {
        PullLine p;
        p.line = line.lineNumber();
        p.level = level;
        if (!line.name(p.net, "a net")) return false;
        keep(line, bench, std::move(p));
    }
    return true;
}
bool readPullUp(BenchLine& line, BenchFile& bench) { return readPull(line, bench, Level::High); }
bool readPullDown(BenchLine& line, BenchFile& bench) { return readPull(line, bench, Level::Low); }

bool placePull(const ParsedLine& line, Placement& circuit) {
    const PullLine& p = recordOf<PullLine>(line);
    const std::string owner =
        std::string(p.level == Level::High ? ".pullup" : ".pulldown") + " on " + circuit.bench().lineWords(p.line);
    circuit.benchLineDrives(circuit.net(p.net), p.line, owner, Strength::Weak, p.level);
    // The overload that takes the kernel, not a call back into this function.
    placePull(circuit.kernel(), circuit.net(p.net), p.level, owner);
    return true;
}

}  // namespace

const LineKind pullUpLine = {".pullup", ".pullup NET...", "A weak high on each net from time 0.", readPullUp,
    PlaceStage::Pulls, placePull, "D*"};
const LineKind pullDownLine = {".pulldown", ".pulldown NET...", "A weak low on each net from time 0.", readPullDown,
    PlaceStage::Pulls, placePull, "D*"};

}  // namespace velmo::testbench
