// The interface a compiled program asks of its part: pins, the roles of its
// analogue pins, supply pins, the properties it reads, its CONTROLs and its
// serial buses.
#include <algorithm>

#include "frontend/script_interface.h"
#include "program/value.h"

namespace velmo {

namespace {

// The linear search keeps the list free of duplicates and in the order the roles were first added.
// Node roles and property uses both go through here, so a pin named by several items with the same
// role lists it once.
void addRole(std::vector<std::string>& roles, const std::string& role) {
    if (std::find(roles.begin(), roles.end(), role) == roles.end()) roles.push_back(role);
}

// Tells whether a node index is listed in liveNodes; nodeRoles uses it to choose the "live"
// wording.
bool isLive(const Program& program, int32_t node) {
    return std::find(program.liveNodes.begin(), program.liveNodes.end(), node) != program.liveNodes.end();
}

// A NODE item between two pins marks the first as (+) and the second as
// (-); one pin can serve several items.
void nodeRoles(const Program& program, ScriptInterface& out) {
    // One entry per node name, in the same order, so a node index of the program is also the index
    // into out.nodes. mark relies on this.
    for (const std::string& name : program.nodeNames) out.nodes.push_back({name, {}});
    auto mark = [&](int32_t node, const std::string& role) {
        // An index outside the list, such as a negative one for an absent node, is skipped without
        // an error.
        if (node >= 0 && node < static_cast<int32_t>(out.nodes.size()))
            addRole(out.nodes[static_cast<size_t>(node)].roles, role);
    };
    for (const Variable& v : program.variables) {
        if (v.cls != VarClass::Node) continue;
        std::string role;
        // A sense is tested before an output, so an item with both indexes set is reported as a
        // sense. With neither, the item is a plain input: it marks nodeA alone, and the continue
        // bypasses the (+)/(-) handling below.
        if (v.sense >= 0) {
            role = "sense";
        } else if (v.output >= 0) {
            const NodeOutput& o = program.outputs[static_cast<size_t>(v.output)];
            role = o.isResistance ? "R output" : o.isCurrent ? "I output" : "V output";
        } else {
            mark(v.nodeA, isLive(program, v.nodeA) ? "live input" : "input");
            continue;
        }
        // Whether a sense is live depends on its first node only, yet the prefix goes to both
        // ends: with nodeA 2 live and nodeB 3 not, they get "live sense (+)" and "live sense (-)".
        if (v.sense >= 0 && isLive(program, v.nodeA)) role = "live " + role;
        if (v.nodeB >= 0) {
            mark(v.nodeA, role + " (+)");
            mark(v.nodeB, role + " (-)");
        } else {
            mark(v.nodeA, role);
        }
    }
}

// Property variables under the property they are bound to, then MAP ON
// selectors, in the order the script first names them.
void properties(const Program& program, const std::vector<std::string>& defaults, ScriptInterface& out) {
    // Finds the entry for a property or creates it, then adds the use. The default text is stored
    // only on creation, and the variable name and line come from the first variable given, so
    // later uses of the same property add no more than their use.
    auto use = [&](const std::string& name, const char* how, const std::string& defaultText,
                   const Variable* variable) {
        auto it = std::find_if(out.properties.begin(), out.properties.end(),
                               [&](const ScriptInterface::Property& p) { return p.name == name; });
        if (it == out.properties.end()) {
            out.properties.push_back({name, {}, defaultText, {}, -1});
            // push_back may move the elements, so the iterator has to be taken afresh before it is
            // used below.
            it = out.properties.end() - 1;
        }
        addRole(it->uses, how);
        if (variable != nullptr && it->variable.empty()) {
            it->variable = variable->name;
            it->line = variable->line;
        }
    };
    // Declarations go first, so a property that is both declared and mapped keeps its variable,
    // line and default. One named only by MAP ON has no variable, an empty default and line -1.
    for (int32_t index : program.declarations) {
        const Variable& v = program.variables[static_cast<size_t>(index)];
        // defaults is read with the variable's own index and without a bounds check, so it must
        // reach at least the highest property index.
        if (v.isProperty) use(v.pinName, "value", defaults[static_cast<size_t>(index)], &v);
    }
    for (const Instr& s : program.code)
        if (s.kind == Instr::MapOn) use(s.propertyName, "MAP ON", "", nullptr);
}

// An index outside the pin list gives "?", so the bus entries below always have some text to show.
std::string pinName(const Program& program, int32_t pin) {
    return pin >= 0 && pin < static_cast<int32_t>(program.pinNames.size()) ? program.pinNames[static_cast<size_t>(pin)]
                                                                            : "?";
}

}  // namespace

ScriptInterface interfaceOf(const Program& program, const std::vector<std::string>& defaults) {
    ScriptInterface out;
    out.pins = program.pinNames;
    nodeRoles(program, out);
    // An index outside the node list gives an empty name, which is how a sense without a second
    // node appears.
    auto nodeName = [&](int32_t node) {
        return node >= 0 && node < static_cast<int32_t>(program.nodeNames.size())
                   ? program.nodeNames[static_cast<size_t>(node)]
                   : std::string();
    };
    for (const SensePair& s : program.senses) out.senses.push_back({nodeName(s.nodeA), nodeName(s.nodeB)});
    out.powerPins = program.powerPins;
    properties(program, defaults, out);
    // Each CONTROL carries its start and limits twice: as formatted text and as the plain numbers.
    for (const ControlRecord& c : program.controls)
        out.controls.push_back({c.pinName, c.letter, c.pinCount, formatNumber(c.start), formatNumber(c.min),
                                formatNumber(c.max), formatNumber(c.step), c.unit, c.start, c.min, c.max,
                                c.firstPin});
    // The three buses are filled in only when declared; otherwise their entries keep their default
    // values.
    if (program.i2c.declared)
        out.i2c = {true, pinName(program, program.i2c.sdaPin), pinName(program, program.i2c.sclPin)};
    if (program.spi.declared)
        out.spi = {true,
                   pinName(program, program.spi.selectPin),
                   pinName(program, program.spi.clockPin),
                   pinName(program, program.spi.dataInPin),
                   pinName(program, program.spi.dataOutPin),
                   program.spi.mode,
                   program.spi.bits,
                   program.spi.lsbFirst};
    if (program.uart.declared)
        out.uart = {true, pinName(program, program.uart.txPin), pinName(program, program.uart.rxPin), program.uart.bits,
                    program.uart.parity, program.uart.stopBits};
    return out;
}

}  // namespace velmo
