// .probe NAME... and SPICE's .save NAME...: nets, buses and analogue nodes
// (V(NODE)) the report's waveforms and --plot show beside the ones the
// checks read, in the order written.
//
//   .probe q co            .save v(out) q
#include <sstream>

#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readProbe(BenchLine& line, BenchFile& bench) {
    // Read as written: the line's words have lost V(NODE)'s parentheses.
    std::istringstream words(line.writtenRest());
    line.takeRest();
    ProbeLine probe;
    probe.line = line.lineNumber();
    for (std::string t; words >> t;) {
        if (t.size() > 3 && (t[0] == 'v' || t[0] == 'V') && t[1] == '(' && t.back() == ')') {
            const std::string node = t.substr(2, t.size() - 3);
            if (node.find_first_of("(),") != std::string::npos) return line.fail("'" + t + "' is not a node: write V(NODE)");
            probe.signals.push_back("analogue." + node);
        } else if (t.find_first_of("(),=\"") != std::string::npos) {
            return line.fail("'" + t + "' is neither a net, a bus nor V(NODE) (no currents are kept)");
        } else {
            probe.signals.push_back("bench." + t);
        }
        probe.written.push_back(t);
    }
    if (probe.signals.empty()) return line.fail("name the nets, buses or V(NODE)s to show");
    keep(line, bench, std::move(probe));
    return true;
}

}  // namespace

// The report reads them; they place nothing in the circuit.
const LineKind probeLine = {".probe", ".probe NET|BUS|V(NODE)...",
                            "Also shows these signals in the report's waveforms and --plot.", readProbe};
const LineKind saveLine = {".save", ".save NET|BUS|V(NODE)...", "The same as .probe, as SPICE writes it.", readProbe};

}  // namespace velmo::testbench
