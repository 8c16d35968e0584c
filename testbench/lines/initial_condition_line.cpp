// .ic V(node)=value ...: the node voltages the transient's operating point
// holds (or, with UIC, starts from). The node must be one of the circuit's,
// which is known once the analogue elements are placed
// (AnalogueBench::setUp).
#include "testbench/analogue/spice_value.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readInitialConditions(BenchLine& line, BenchFile& bench) {
    if (line.atEnd()) return line.fail(".ic wants V(node)=value, e.g. .ic V(out)=2.5");
    while (!line.atEnd()) {
        if (!line.peek().is("v")) return line.fail(".ic wants V(node)=value, not '" + line.peek().text + "'");
        line.take();
        std::string node, value;
        if (!line.keyValue(node, value)) return line.fail(".ic wants V(node)=value, e.g. .ic V(out)=2.5");
        InitialConditionLine ic;
        ic.line = line.lineNumber();
        ic.node = node;
        std::string error;
        if (!analogue::parseSpiceValue(value, ic.volts, error)) return line.fail("V(" + node + "): " + error);
        for (const InitialConditionLine& other : bench.all<InitialConditionLine>())
            if (sameName(other.node, node))
                return line.fail("V(" + node + ") already has an initial condition on " +
                                 bench.lineWords(other.line));
        keep(line, bench, std::move(ic));
    }
    return true;
}

}  // namespace

const LineKind icLine = {".ic", ".ic V(NODE)=VALUE ...",
                         "Node voltages held through the transient's operating point, or its start with UIC.",
                         readInitialConditions};

}  // namespace velmo::testbench
