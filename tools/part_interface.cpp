#include "tools/part_interface.h"

#include <algorithm>
#include <string>
#include <vector>

#include "program/program.h"
#include "program/value.h"

namespace velmo::tool {

namespace {

// Adds `role` to a list of roles unless it is there already.
void addRole(std::vector<std::string>& roles, const std::string& role) {
    if (std::find(roles.begin(), roles.end(), role) == roles.end()) roles.push_back(role);
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += ", ";
        text += item;
    }
    return text;
}

bool isLive(const Program& program, int node) {
    return std::find(program.liveNodes.begin(), program.liveNodes.end(), node) != program.liveNodes.end();
}

// Roles of every analogue pin, by node number. A NODE item between two pins
// marks the first as (+) and the second as (-); one pin can serve several
// items.
std::vector<std::vector<std::string>> nodeRoles(const Program& program) {
    std::vector<std::vector<std::string>> roles(program.nodeNames.size());
    auto mark = [&](int node, const std::string& role) {
        if (node >= 0 && node < static_cast<int>(roles.size())) addRole(roles[node], role);
    };
    for (const Variable& v : program.variables) {
        if (v.cls != VarClass::Node) continue;
        std::string role;
        if (v.sense >= 0) {
            role = "sense";
        } else if (v.output >= 0) {
            const NodeOutput& out = program.outputs[v.output];
            role = out.isResistance ? "R output" : out.isCurrent ? "I output" : "V output";
        } else {
            mark(v.nodeA, isLive(program, v.nodeA) ? "live input" : "input");
            continue;
        }
        if (v.sense >= 0 && isLive(program, v.nodeA)) role = "live " + role;
        if (v.nodeB >= 0) {
            mark(v.nodeA, role + " (+)");
            mark(v.nodeB, role + " (-)");
        } else {
            mark(v.nodeA, role);
        }
    }
    return roles;
}

// Part properties in the order the script first names them: property
// variables under the property they are bound to, then MAP ON selectors.
std::vector<std::string> propertyLines(const Program& program) {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> uses;
    auto use = [&](const std::string& name, const char* how) {
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) {
            names.push_back(name);
            uses.emplace_back();
            it = names.end() - 1;
        }
        addRole(uses[it - names.begin()], how);
    };
    for (int32_t index : program.declarations) {
        const Variable& v = program.variables[index];
        if (v.isProperty) use(v.pinName, "value");
    }
    for (const Instr& s : program.code)
        if (s.kind == Instr::MapOn) use(s.propertyName, "MAP ON");

    std::vector<std::string> lines;
    for (size_t i = 0; i < names.size(); ++i)
        lines.push_back("property " + names[i] + " (" + joined(uses[i]) + ")");
    return lines;
}

std::string controlLine(const ControlRecord& c) {
    const std::string bus = std::string("CTL") + c.letter;
    std::string line = "control " + c.pinName + ": " + bus + "0.." + bus +
                       std::to_string(c.pinCount - 1) + ", start " + formatNumber(c.start) +
                       ", MIN " + formatNumber(c.min) + ", MAX " + formatNumber(c.max) +
                       ", STEP " + formatNumber(c.step);
    if (!c.unit.empty()) line += ", UNIT \"" + c.unit + "\"";
    return line;
}

std::string pinName(const Program& program, int pin) {
    return pin >= 0 && pin < static_cast<int>(program.pinNames.size()) ? program.pinNames[pin] : "?";
}

std::vector<std::string> busLines(const Program& program) {
    std::vector<std::string> lines;
    if (program.i2c.declared)
        lines.push_back("I2C: SDA=" + pinName(program, program.i2c.sdaPin) + ", SCL=" + pinName(program, program.i2c.sclPin));
    if (program.spi.declared)
        lines.push_back("SPI: select=" + pinName(program, program.spi.selectPin) +
                        ", clock=" + pinName(program, program.spi.clockPin) +
                        ", data in=" + pinName(program, program.spi.dataInPin) +
                        ", data out=" + pinName(program, program.spi.dataOutPin) +
                        ", mode " + std::to_string(program.spi.mode) + ", " +
                        std::to_string(program.spi.bits) + " bits, " +
                        (program.spi.lsbFirst ? "LSB first" : "MSB first"));
    if (program.uart.declared) {
        static const char* const parity[] = {"no parity", "odd parity", "even parity"};
        lines.push_back("UART: TX=" + pinName(program, program.uart.txPin) + ", RX=" + pinName(program, program.uart.rxPin) +
                        ", " + std::to_string(program.uart.bits) + " data bits, " +
                        parity[std::clamp(program.uart.parity, 0, 2)] + ", " +
                        std::to_string(program.uart.stopBits) +
                        (program.uart.stopBits == 1 ? " stop bit" : " stop bits"));
    }
    return lines;
}

}  // namespace

std::vector<std::string> describeInterface(const Program& program) {
    std::vector<std::string> lines;
    for (size_t pin = 0; pin < program.pinNames.size(); ++pin)
        lines.push_back("pin " + std::to_string(pin) + " " + program.pinNames[pin]);

    const auto roles = nodeRoles(program);
    for (size_t node = 0; node < program.nodeNames.size(); ++node)
        lines.push_back("node " + std::to_string(node) + " " + program.nodeNames[node] + ": " + joined(roles[node]));

    for (const auto& name : program.powerPins) lines.push_back("power " + name);
    for (auto& line : propertyLines(program)) lines.push_back(std::move(line));
    for (const auto& control : program.controls) lines.push_back(controlLine(control));
    for (auto& line : busLines(program)) lines.push_back(std::move(line));
    return lines;
}

}  // namespace velmo::tool
