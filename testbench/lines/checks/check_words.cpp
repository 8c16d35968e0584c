/*
 * Holds the reading and placing steps that several kinds of check share. The readers take words
 * off the line in order and return false once one fails, so callers can chain them. The looks and
 * reads functions then record in the CheckLine what the report needs, and targetsOf later turns
 * the kept names into nets.
 */
#include "testbench/lines/checks/check_words.h"

#include "testbench/circuit/placement.h"

namespace velmo::testbench {

bool readNet(BenchLine& line, NameWord& net, const char* what) {
    if (!line.name(net.name, what)) return false;
    net.word = line.taken();
    return true;
}

// FROM and TO may come in either order, and a repeated one overwrites the earlier. A bound that is
// not given keeps the value the caller put in, so callers must set both first.
bool readWindow(BenchLine& line, BenchFile& bench, Picoseconds& from, Picoseconds& to) {
    while (!line.atEnd()) {
        if (line.peek().is("from")) {
            line.take();
            if (!line.time(from, "the start of the window")) return false;
            noteTime(bench, from);
        } else if (line.peek().is("to")) {
            line.take();
            if (!line.time(to, "the end of the window")) return false;
            noteTime(bench, to);
        } else {
            return line.fail("unexpected '" + line.peek().text + "'; a window is FROM T1 TO T2");
        }
    }
    // Equal bounds pass, giving a window of one instant.
    if (to < from) return line.fail("the window ends before it starts");
    return true;
}

bool readEdge(BenchLine& line, CheckEdge& edge, const char* what) {
    std::string word;
    if (!line.word(word, what)) return false;
    word = lower(word);
    if (word == "rising") edge = CheckEdge::Rising;
    else if (word == "falling") edge = CheckEdge::Falling;
    else if (word == "edge") edge = CheckEdge::Both;
    else return line.fail(std::string(what) + " is RISING, FALLING or EDGE, not '" + word + "'");
    return true;
}

void looksAtInstant(CheckLine& check, Picoseconds at) {
    check.looksAt = at;
    check.shown = true;
    check.shownFrom = check.shownTo = at;
}

void looksOver(CheckLine& check, Picoseconds from, Picoseconds to) {
    // An open window has no end to look at, so its start is used: from 10 ns with no TO gives 10
    // ns, while TO 50 ns gives 50 ns.
    check.looksAt = to == kEndOfTime ? from : to;
    check.shown = true;
    check.shownFrom = from;
    check.shownTo = to;
}

void readsNets(CheckLine& check, const std::vector<NameWord>& nets) {
    for (const NameWord& net : nets) check.signals.push_back("bench." + net.name);
}

// Adds the targets in the order of nets, which callers index by. On failure, targets may already
// hold the earlier ones.
bool targetsOf(Placement& circuit, const CheckLine& check, const std::vector<NameWord>& nets, const char* oneNet,
               std::vector<CheckTarget>& targets) {
    for (const NameWord& net : nets) {
        CheckTarget t;
        if (!circuit.target(check.line, net.name, net.word, t)) return false;
        if (oneNet != nullptr && t.nets.size() != 1)
            return circuit.fail(check.line, net.word, net.name + " is a bus; " + oneNet);
        targets.push_back(std::move(t));
    }
    return true;
}

}  // namespace velmo::testbench
