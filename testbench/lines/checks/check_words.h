// What the kinds of .check share: the words they read (a window, an edge,
// the nets they name), what they tell the report and the stop-time rule
// of what they look at, and finding their nets in the circuit.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "testbench/circuit/placement.h"
#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"
#include "testbench/report/checks.h"

namespace velmo::testbench {

// The edges a check counts or measures on.
enum class CheckEdge { Rising, Falling, Both };

// A name a check looks up when it is placed (a net, a bus, a .meas
// result), with its word, which the mistake of a name the bench lacks
// marks.
struct NameWord {
    std::string name;
    WordSpan word;
};

// The check's own record, as its kind's reader kept it.
template <class Detail>
const Detail& detailOf(const CheckLine& check) {
    return *std::any_cast<Detail>(&check.detail);
}

// A net or bus name, with its word.
bool readNet(BenchLine& line, NameWord& net, const char* what);
// [FROM T1] [TO T2] to the end of the line.
bool readWindow(BenchLine& line, BenchFile& bench, Picoseconds& from, Picoseconds& to);
// RISING, FALLING or EDGE (both).
bool readEdge(BenchLine& line, CheckEdge& edge, const char* what);

// What the check looks at, for the stop-time rule and the report's mark:
// one instant, or the window [from, to] (to kEndOfTime: the whole run).
void looksAtInstant(CheckLine& check, Picoseconds at);
void looksOver(CheckLine& check, Picoseconds from, Picoseconds to);
// The report draws these nets or buses with the check.
void readsNets(CheckLine& check, const std::vector<NameWord>& nets);

// The check's nets and buses in the circuit; `oneNet`, when given,
// refuses a bus with why the check reads a net alone.
bool targetsOf(Placement& circuit, const CheckLine& check, const std::vector<NameWord>& nets, const char* oneNet,
               std::vector<CheckTarget>& targets);

// The check's nets found, and a Watch(kernel, check, targets, stop) of
// them added to the circuit.
template <class Watch>
bool placeNetWatch(const CheckLine& check, Placement& circuit, const std::vector<NameWord>& nets, const char* oneNet) {
    std::vector<CheckTarget> targets;
    if (!targetsOf(circuit, check, nets, oneNet, targets)) return false;
    circuit.circuit().checks.push_back(
        std::make_unique<Watch>(circuit.kernel(), check, std::move(targets), circuit.bench().stop));
    return true;
}

// Whether a 0 -> 1 (`rise`) or 1 -> 0 change is one the check takes.
inline bool edgeFits(CheckEdge edge, bool rise) { return edge == CheckEdge::Both || (edge == CheckEdge::Rising) == rise; }

}  // namespace velmo::testbench
