// The engine's questions answered from the simulator's objects: pin levels
// and drives, callbacks, time, node voltages and currents, properties and
// the log.
#include <cmath>
#include <limits>

#include "model/hdl_model.h"
#include "velmo/script_text.h"

namespace {

// Drive codes 0..4 (strong low, strong high, floating, weak low, weak high)
// as the simulator's pin state codes.
constexpr int pinStateOfDrive[] = {13, 15, 2, 5, 7};

// nowPs + delay, saturated: a delay too long for 64-bit picoseconds (or NaN)
// becomes the latest time the simulator can represent.
int64_t callbackTime(int64_t nowPs, double delaySeconds) {
    constexpr int64_t latest = std::numeric_limits<int64_t>::max();
    constexpr int64_t earliest = std::numeric_limits<int64_t>::min();
    if (std::isnan(delaySeconds)) return latest;
    const int64_t delayPs = velmo::saturatedInt64(delaySeconds / 1e-12);
    if (delayPs > 0 && nowPs > latest - delayPs) return latest;
    if (delayPs < 0 && nowPs < earliest - delayPs) return earliest;
    return nowPs + delayPs;
}

}  // namespace

int HdlModel::readPin(int pin, int& previous) {
    if (pin < 0 || static_cast<size_t>(pin) >= pins.size() || pins[pin] == nullptr) {
        previous = -1;
        return -1;
    }
    DigitalPin* p = pins[pin];
    const int bits = p->state() & 3;
    const int level = bits == 3 ? 1 : bits == 1 ? 0 : -1;
    previous = p->isRising() ? 0 : p->isFalling() ? 1 : level;
    return level;
}

void HdlModel::drivePin(int pin, int code) {
    if (pin < 0 || static_cast<size_t>(pin) >= pins.size() || pins[pin] == nullptr) return;
    if (code == 5 || code == 6)
        pins[pin]->driveLevel(nowPs, code == 6);
    else if (code >= 0 && code <= 4)
        pins[pin]->driveState(nowPs, pinStateOfDrive[code]);
}

void HdlModel::setCallback(double delay, int id) {
    if (digitalCircuit == nullptr) return;
    digitalCircuit->scheduleCallback(callbackTime(nowPs, delay), this, id);
}

double HdlModel::timeNow() { return nowSeconds; }

double HdlModel::tdScale() {
    if (digitalCircuit == nullptr) return 1.0;
    double scale = 1.0;
    digitalCircuit->systemValue(&scale, 0);
    return scale > 0 ? scale : 1.0;
}

double HdlModel::nodeVoltage(int node) {
    if (node < 0 || static_cast<size_t>(node) >= nodeVoltages.size()) return 0.0;
    return nodeVoltages[node];
}

void HdlModel::requestBreak(double time) {
    if (analogCircuit != nullptr && time > nowSeconds) analogCircuit->requestTimepoint(time);
}

double HdlModel::nodeCurrent(int output) {
    const auto& outputs = engine.analogOutputs();
    if (output < 0 || static_cast<size_t>(output) >= acceptedSetpoints.size() ||
        static_cast<size_t>(output) >= outputs.size())
        return 0.0;
    const velmo::NodeOutput& o = outputs[output];
    const double across = nodeVoltage(o.nodeA) - (o.nodeB >= 0 ? nodeVoltage(o.nodeB) : 0.0);
    return (acceptedSetpoints[output] - across) / rout;
}

// Straight line through the last two accepted points. The slope is taken
// over the accepts' own times, so a load or digital call made since the
// last accept does not bend it.
double HdlModel::nodeVoltageAt(int node, double time) {
    const double v = nodeVoltage(node);
    if (node >= 0 && static_cast<size_t>(node) < prevNodeVoltages.size() && lastAcceptTime > prevAcceptTime)
        return v + (v - prevNodeVoltages[node]) * (time - lastAcceptTime) / (lastAcceptTime - prevAcceptTime);
    return v;
}

double HdlModel::nodeVoltageLive(int node) {
    if (liveSolution == nullptr || node < 0 || static_cast<size_t>(node) >= nodeNumbers.size())
        return nodeVoltage(node);
    const int32_t n = nodeNumbers[node];
    double v = n != 0 ? liveSolution[n] : 0.0;
    if (node == probeNode) v += probeDelta;
    return v;
}

bool HdlModel::getProperty(const std::string& name, std::string& text) {
    if (instance == nullptr) return false;
    const char* value = instance->propertyText(name.c_str(), 0);
    if (value == nullptr) return false;
    text = value;
    return true;
}

void HdlModel::logMessage(const std::string& text) {
    if (instance != nullptr) instance->logMessage("%s", text.c_str());
}
