// F and H: elements driven by the current of a voltage source, found by
// name once every card is read; the current is the source's branch row.
#pragma once

#include <cmath>
#include <string>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/element.h"

namespace velmo::analogue {

class CurrentControlled : public Element {
public:
    CurrentControlled(std::string name, int a, int b, std::string source, double gain)
        : Element(std::move(name), a, b), source_(std::move(source)), gain_(gain) {}

    bool bind(const Circuit& circuit, std::string& error) override {
        control_ = circuit.findElement(source_);
        const bool voltageSource = control_ != nullptr && control_->hasBranch() &&
                                   (control_->name[0] == 'V' || control_->name[0] == 'v');
        if (voltageSource) return true;
        error = name + ": no voltage source named " + source_ + " to take the current of";
        return false;
    }

protected:
    bool finiteGain(std::string& error) const {
        if (std::isfinite(gain_)) return true;
        error = name + " needs a finite gain";
        return false;
    }
    int controlRow() const { return control_ == nullptr ? 0 : control_->branch; }

    const std::string source_;
    const double gain_;
    const Element* control_ = nullptr;
};

}  // namespace velmo::analogue
