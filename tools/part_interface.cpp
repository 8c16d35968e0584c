/*
 * Renders a script's interface as plain text lines, one per item, for the caller to indent and
 * print. describeInterface fixes the order: pins, nodes, power pins, properties, controls, then
 * buses. Within a group the order of the input is kept, and an empty group adds no line.
 */
#include "tools/part_interface.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmo::tool {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        // The separator goes in front of later items, so "in" and "out" give "in, out" and an
        // empty list gives an empty string.
        if (!text.empty()) text += ", ";
        text += item;
    }
    return text;
}

std::string controlLine(const ScriptInterface::Control& c) {
    const std::string bus = std::string("CTL") + c.bus;
    // Pins count from 0, so the last is pinCount - 1: bus A with 4 pins reads CTLA0..CTLA3.
    std::string line = "control " + c.name + ": " + bus + "0.." + bus + std::to_string(c.pinCount - 1) + ", start " +
                       c.start + ", MIN " + c.min + ", MAX " + c.max + ", STEP " + c.step;
    if (!c.unit.empty()) line += ", UNIT \"" + c.unit + "\"";
    return line;
}

std::vector<std::string> busLines(const ScriptInterface& part) {
    std::vector<std::string> lines;
    if (part.i2c.declared) lines.push_back("I2C: SDA=" + part.i2c.sda + ", SCL=" + part.i2c.scl);
    if (part.spi.declared)
        lines.push_back("SPI: select=" + part.spi.select + ", clock=" + part.spi.clock +
                        ", data in=" + part.spi.dataIn + ", data out=" + part.spi.dataOut + ", mode " +
                        std::to_string(part.spi.mode) + ", " + std::to_string(part.spi.bits) + " bits, " +
                        (part.spi.lsbFirst ? "LSB first" : "MSB first"));
    if (part.uart.declared) {
        static const char* const parity[] = {"no parity", "odd parity", "even parity"};
        // The clamp keeps the index inside the three-entry table: -1 reads as "no parity", 5 as
        // "even parity".
        lines.push_back("UART: TX=" + part.uart.tx + ", RX=" + part.uart.rx + ", " + std::to_string(part.uart.bits) +
                        " data bits, " + parity[std::clamp(part.uart.parity, 0, 2)] + ", " +
                        std::to_string(part.uart.stopBits) + (part.uart.stopBits == 1 ? " stop bit" : " stop bits"));
    }
    return lines;
}

}  // namespace

std::vector<std::string> describeInterface(const ScriptInterface& part) {
    std::vector<std::string> lines;
    // The printed number is the position in the vector, from 0, so the order of `pins` is part of
    // the output.
    for (size_t pin = 0; pin < part.pins.size(); ++pin)
        lines.push_back("pin " + std::to_string(pin) + " " + part.pins[pin]);
    for (size_t node = 0; node < part.nodes.size(); ++node)
        lines.push_back("node " + std::to_string(node) + " " + part.nodes[node].name + ": " +
                        joined(part.nodes[node].roles));
    for (const auto& name : part.powerPins) lines.push_back("power " + name);
    for (const auto& property : part.properties)
        lines.push_back("property " + property.name + " (" + joined(property.uses) + ")");
    for (const auto& control : part.controls) lines.push_back(controlLine(control));
    for (auto& line : busLines(part)) lines.push_back(std::move(line));
    return lines;
}

}  // namespace velmo::tool
