// E, G, F and H: sources of a gain times a quantity elsewhere in the
// circuit, its control: the voltage between two nodes (E, G) or the
// current of a voltage source (F, H). A source sets either the voltage
// between its ends (E, H) or its current (G, F); the four kinds are the
// four pairs, each a row in its own file.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/element.h"
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

// The voltage from node `plus` to node `minus`.
struct VoltageControl {
    int plus, minus;
    // What a current source of this control calls its gain.
    static constexpr const char* kCurrentGain = "transconductance";

    bool bind(const Circuit&, const std::string&, std::string&) { return true; }
    double value(const double* x) const { return x[plus] - x[minus]; }
    // Adds k times the control to the equation of `row`.
    template <class Cell>
    void stamp(Cell cell, int row, double k) const {
        *cell(row, plus) += k;
        *cell(row, minus) -= k;
    }
};

// The current of the voltage source `source`, found by name once every
// card is read: its branch row.
struct CurrentControl {
    std::string source;
    const Element* control = nullptr;
    static constexpr const char* kCurrentGain = "gain";

    bool bind(const Circuit& circuit, const std::string& element, std::string& error) {
        control = circuit.findElement(source);
        const bool voltageSource =
            control != nullptr && control->hasBranch() && (control->name[0] == 'V' || control->name[0] == 'v');
        if (voltageSource) return true;
        error = element + ": no voltage source named " + source + " to take the current of";
        return false;
    }
    int row() const { return control == nullptr ? 0 : control->branch; }
    double value(const double* x) const { return x[row()]; }
    template <class Cell>
    void stamp(Cell cell, int at, double k) const {
        *cell(at, row()) += k;
    }
};

// What a controlled source sets: the voltage between its ends (its
// current then a branch row, as a voltage source's), or the current from
// n+ through it to n-.
enum class Sets { Voltage, Current };

template <class Control, Sets sets>
class ControlledSource final : public Element {
public:
    ControlledSource(std::string name, int a, int b, Control control, double gain)
        : Element(std::move(name), a, b), control_(std::move(control)), gain_(gain) {}

    bool check(std::string& error) const override {
        if (!std::isfinite(gain_)) {
            error = name + " needs a finite " + (sets == Sets::Voltage ? "gain" : Control::kCurrentGain);
            return false;
        }
        return sets == Sets::Current || apartEnds(name, error);
    }
    bool bind(const Circuit& circuit, std::string& error) override { return control_.bind(circuit, name, error); }
    bool hasBranch() const override { return sets == Sets::Voltage; }
    void load(double, double*, Stamps& stamps) override { stamp([&](int r, int c) { return stamps.matrix(r, c); }); }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stamp([&](int r, int c) { return stamps.complexMatrix(r, c); });
    }
    double current(const double* x, double) const override {
        return sets == Sets::Voltage ? x[branch] : gain_ * control_.value(x);
    }

private:
    // Constants, the same cells in the transient and the small-signal
    // system: `cell` is either system's.
    template <class Cell>
    void stamp(Cell cell) const {
        if constexpr (sets == Sets::Voltage) {
            stampBranch(cell, a, b, branch);
            control_.stamp(cell, branch, -gain_);
        } else {
            control_.stamp(cell, a, gain_);
            control_.stamp(cell, b, -gain_);
        }
    }

    Control control_;
    const double gain_;
};

// The readers of E, G (the two controlling nodes and the gain) and F, H
// (the controlling voltage source and the gain).
template <class Source>
std::unique_ptr<Element> readVoltageControlled(const CardStart& card, std::string& error) {
    int plus = 0, minus = 0;
    double gain = 0;
    if (!readControlledByVoltage(card, plus, minus, gain, error)) return nullptr;
    return std::make_unique<Source>(card.name, card.a, card.b, VoltageControl{plus, minus}, gain);
}
template <class Source>
std::unique_ptr<Element> readCurrentControlled(const CardStart& card, std::string& error) {
    std::string source;
    double gain = 0;
    if (!readControlledByCurrent(card, source, gain, error)) return nullptr;
    return std::make_unique<Source>(card.name, card.a, card.b, CurrentControl{std::move(source)}, gain);
}

}  // namespace velmo::analogue
