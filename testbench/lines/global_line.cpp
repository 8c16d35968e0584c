// .global NODE...: ngspice's nodes shared with every subcircuit. A bench
// has no subcircuits, so every node and net is global already; the line is
// read (its names checked) so that a deck written for ngspice runs as it is.
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readGlobal(BenchLine& line, BenchFile&) {
    if (line.atEnd()) return line.fail(".global wants the nodes it names, e.g. .global vdd");
    for (std::string node; !line.atEnd();)
        if (!line.name(node, "a global node")) return false;
    return true;
}

}  // namespace

const LineKind globalLine = {".global", ".global NODE...",
                             "ngspice's global nodes; every node of a bench is global already.", readGlobal,
                             PlaceStage::None, nullptr, "R*"};

}  // namespace velmo::testbench
