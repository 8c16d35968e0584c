#include "testbench/circuit/bench_circuit.h"

#include <algorithm>
#include <set>

#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

constexpr PlaceStage kStages[] = {
    PlaceStage::AnalogueElements, PlaceStage::Buses, PlaceStage::PinModes, PlaceStage::Parts,
    PlaceStage::Controls, PlaceStage::Stimuli, PlaceStage::Pulls, PlaceStage::Bridges,
    PlaceStage::Measures, PlaceStage::Checks, PlaceStage::I2cMasters, PlaceStage::SpiMasters,
    PlaceStage::UartPorts,
};

// Nets in the order first named, except those of a declared bus, which
// show as the bus; then each part's own pins.
void listSignals(const BenchFile& bench, const Placement& placement, BenchCircuit& c) {
    std::set<NetId> inBus;
    for (const BusLine& b : bench.all<BusLine>())
        for (NetId n : placement.bus(b.name)->nets) inBus.insert(n);
    for (NetId n : placement.netsInOrder())
        if (inBus.count(n) == 0) c.signals.push_back({"bench", c.kernel.netName(n), {n}, -1});
    for (const BusLine& b : bench.all<BusLine>()) {
        const Placement::Bus& bus = *placement.bus(b.name);
        c.signals.push_back({"bench", bus.name, bus.nets, -1});
    }
    size_t i = 0;   // the parts were placed in the order of their lines
    for (const PartLine& line : bench.all<PartLine>()) {
        // By name, so that a part of many pins lists them in time
        // proportional to their number.
        std::set<std::string> onLine;
        for (const PartLine::Pin& p : line.pins) onLine.insert(canonicalPinName(p.pin));
        for (const BenchPin& pin : c.parts[i]->pins())
            if (onLine.count(canonicalPinName(pin.name())) != 0)
                c.signals.push_back({line.name, pin.name(), {pin.net()}, pin.driver()});
        ++i;
    }
}

}  // namespace

bool buildCircuit(const BenchFile& bench, const ModelLibrary& library, PartObserver& observer, BenchCircuit& circuit,
                  Diagnostic& error) {
    Placement placement(bench, library, observer, circuit, error);
    circuit.kernel.observeFights(&circuit.fights);
    // An analysis has an analogue half even with nothing on it.
    if (bench.opLine != 0 || bench.ac.line != 0) placement.analogue();
    for (const PlaceStage stage : kStages) {
        for (const ParsedLine& line : bench.lines)
            if (line.kind->stage == stage && !line.kind->place(line, placement)) return false;
        // What the elements name (models, controlling sources) and the
        // solver's settings, once every element is in.
        if (stage == PlaceStage::AnalogueElements && circuit.analogue && !circuit.analogue->setUp(bench, error))
            return false;
    }
    // Checks report in the order of their lines as read, whichever stage
    // placed them and whichever file they came from.
    std::stable_sort(circuit.checks.begin(), circuit.checks.end(), [&bench](const auto& a, const auto& b) {
        return bench.readOrder(a->line) < bench.readOrder(b->line);
    });
    if (circuit.wantSignals) listSignals(bench, placement, circuit);
    if (circuit.analogue) {
        // The analogue nodes, as real variables.
        circuit.analogue->showInVcd(circuit.signals.size());
        const analogue::Circuit& a = circuit.analogue->circuit();
        for (int n = 1; n <= a.nodeCount(); ++n) circuit.signals.push_back({"analogue", a.nodeName(n), {}, -1, true});
    }
    return true;
}

}  // namespace velmo::testbench
