// Rname n1 n2 ohms.
#include <cmath>

#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

// Stamps a constant conductance that depends on neither time nor the iterate: 1000 ohms gives
// 0.001.
class Resistor final : public LumpedElement {
public:
    using LumpedElement::LumpedElement;

    bool check(std::string& error) const override {
        // Loading and current() divide by the value, so zero is refused; a negative resistance
        // passes.
        if (std::isfinite(value) && value != 0) return true;
        error = "resistor " + name + " needs a finite, non-zero resistance";
        return false;
    }
    void load(double, double*, Stamps& stamps) override {
        stampConductance([&](int r, int c) { return stamps.matrix(r, c); }, a, b, 1.0 / value);
    }
    // The conductance is purely real and the same at every frequency.
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stampConductance([&](int r, int c) { return stamps.complexMatrix(r, c); }, a, b,
                         std::complex<double>(1.0 / value));
    }
    // Positive from a to b: 5 V across 1000 ohms gives 0.005 A.
    double current(const double* x, double) const override { return (x[a] - x[b]) / value; }
};

}  // namespace

const ElementKind resistorKind = {"r", readValued<Resistor>, "Rname N1 N2 VALUE",
    "A resistor between two analogue nodes.", "RR"};

}  // namespace velmo::analogue
