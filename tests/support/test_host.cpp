/*
 * Answers the engine's host calls from fields the test fills in, and stamps each recorded drive
 * with `now` and each callback with its due time. A set waveform takes precedence over `voltages`,
 * while an index outside a table reads as 0 or, for a pin, as -1. Edges come from comparing two
 * level tables, so settlePins has to run before the setPin calls of a new event, or old edges
 * would show again.
 */
#include "tests/support/test_host.h"

namespace velmo::testing {

namespace {
void growTo(std::vector<int>& v, int pin) {
    if (pin >= static_cast<int>(v.size())) v.resize(pin + 1, -1);
}
}  // namespace

void TestHost::setPin(int pin, int level) {
    growTo(levels, pin);
    growTo(previousLevels, pin);
    previousLevels[pin] = levels[pin];
    levels[pin] = level;
}

void TestHost::settlePins() { previousLevels = levels; }

std::vector<std::string> TestHost::logTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : log) texts.push_back(line.text);
    return texts;
}

int TestHost::readPin(int pin, int& previous) {
    if (pin < 0 || pin >= static_cast<int>(levels.size())) {
        previous = -1;
        return -1;
    }
    // A test may fill `levels` directly and leave `previousLevels` shorter; the pin then reports
    // its present level twice, which is no edge.
    previous = pin < static_cast<int>(previousLevels.size()) ? previousLevels[pin] : levels[pin];
    return levels[pin];
}

void TestHost::drivePin(int pin, int code) { drives.push_back({now, pin, code}); }

void TestHost::setCallback(double delay, int id) { callbacks.push_back({now + delay, id, delay}); }

double TestHost::nodeVoltage(int node) {
    if (waveform) return waveform(node, now);
    return node >= 0 && node < static_cast<int>(voltages.size()) ? voltages[node] : 0.0;
}

double TestHost::nodeVoltageAt(int node, double time) {
    if (waveform) return waveform(node, time);
    return nodeVoltage(node);
}

double TestHost::nodeCurrent(int output) {
    return output >= 0 && output < static_cast<int>(currents.size()) ? currents[output] : 0.0;
}

double TestHost::nodeVoltageLive(int node) {
    if (node >= 0 && node < static_cast<int>(liveVoltages.size())) return liveVoltages[node];
    return nodeVoltage(node);
}

bool TestHost::getProperty(const std::string& name, std::string& text) {
    auto it = properties.find(name);
    if (it == properties.end()) return false;
    text = it->second;
    return true;
}

}  // namespace velmo::testing
