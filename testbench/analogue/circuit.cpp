#include "testbench/analogue/circuit.h"

#include <cctype>
#include <cmath>

namespace velmo::analogue {

std::string foldName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

int Circuit::node(const std::string& name) {
    const std::string key = foldName(name);
    if (key == "0" || key == "gnd") return 0;
    const auto [found, added] = nodes_.try_emplace(key, static_cast<int>(nodeNames_.size()));
    if (added) nodeNames_.push_back(name);
    return found->second;
}

int Circuit::findNode(const std::string& name) const {
    const std::string key = foldName(name);
    if (key == "0" || key == "gnd") return 0;
    const auto found = nodes_.find(key);
    return found == nodes_.end() ? -1 : found->second;
}

bool Circuit::add(Element element, std::string& error) {
    const std::string key = foldName(element.name);
    if (elementIndex_.count(key) != 0) {
        error = "element " + element.name + " is defined twice";
        return false;
    }
    const double v = element.value;
    switch (element.kind) {
    case Element::Kind::Resistor:
        if (!std::isfinite(v) || v == 0) {
            error = "resistor " + element.name + " needs a finite, non-zero resistance";
            return false;
        }
        break;
    case Element::Kind::Capacitor:
    case Element::Kind::Inductor:
        if (!std::isfinite(v) || v < 0) {
            error = element.name + " needs a finite value of 0 or more";
            return false;
        }
        break;
    case Element::Kind::VoltageSource:
    case Element::Kind::CurrentSource:
        if (!std::isfinite(element.source.dc) || !std::isfinite(element.source.acMagnitude) ||
            !std::isfinite(element.source.acPhaseDegrees)) {
            error = "source " + element.name + " has a value that is not a finite number";
            return false;
        }
        break;
    }
    if (element.kind == Element::Kind::VoltageSource && element.a == element.b) {
        error = "voltage source " + element.name + " has both ends on one node";
        return false;
    }
    elementIndex_.emplace(key, elements_.size());
    elements_.push_back(std::move(element));
    return true;
}

const Element* Circuit::findElement(const std::string& name) const {
    const auto found = elementIndex_.find(foldName(name));
    return found == elementIndex_.end() ? nullptr : &elements_[found->second];
}

}  // namespace velmo::analogue
