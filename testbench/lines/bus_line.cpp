/*
 * Reads a .bus line, given as a range or as a list of nets, into a record of net names, which the
 * placer later turns into ids in the same order and hands to the circuit as one bus.
 */
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

// .bus NAME[MSB:LSB]  or  .bus NAME NET... (most significant first)
bool readBus(BenchLine& line, BenchFile& bench) {
    BusLine bus;
    bus.line = line.lineNumber();
    std::string first;
    if (!line.name(first, "the bus name")) return false;
    std::string stem;
    int msb = 0, lsb = 0;
    if (splitRange(first, stem, msb, lsb)) {
        // The width is checked before the names are made, so that a huge range such as D[999999:0]
        // is refused without building its list.
        if (rangeWidth(msb, lsb) > 64) return line.fail("a bus has at most 64 nets");
        bus.name = stem;
        bus.nets = rangeNames(stem, msb, lsb);
        if (!line.endOfLine()) return false;
    } else {
        bus.name = first;
        while (!line.atEnd()) {
            std::string net;
            if (!line.name(net, "a net of the bus")) return false;
            bus.nets.push_back(net);
        }
        if (bus.nets.empty()) return line.fail(".bus wants NAME[MSB:LSB] or NAME and its nets, most significant first");
    }
    if (bus.nets.size() > 64) return line.fail("a bus has at most 64 nets");
    // The key is lower-cased, so DATA and data clash. emplace leaves an existing entry alone, so
    // `declared` then gives the earlier line.
    const auto [declared, isNew] = bench.busLines.emplace(lower(bus.name), bus.line);
    if (!isNew) return line.fail("bus " + bus.name + " is already declared on " + bench.lineWords(declared->second));
    return keep(line, bench, std::move(bus));
}

bool placeBus(const ParsedLine& line, Placement& circuit) {
    const BusLine& bus = recordOf<BusLine>(line);
    std::vector<NetId> nets;
    for (const std::string& n : bus.nets) nets.push_back(circuit.net(n));
    circuit.addBus(bus.name, std::move(nets));
    return true;
}

}  // namespace

const LineKind busLine = {".bus", ".bus NAME[MSB:LSB] / .bus NAME NET...",
    "Names nets as one bus, most significant first.", readBus, PlaceStage::Buses, placeBus, "-R*"};

}  // namespace velmo::testbench
