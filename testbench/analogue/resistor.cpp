// Rname n1 n2 ohms.
#include <cmath>

#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class Resistor final : public LumpedElement {
public:
    using LumpedElement::LumpedElement;

    bool check(std::string& error) const override {
        if (std::isfinite(value) && value != 0) return true;
        error = "resistor " + name + " needs a finite, non-zero resistance";
        return false;
    }
    void load(double, double*, Stamps& stamps) override {
        const double g = 1.0 / value;
        *stamps.matrix(a, a) += g;
        *stamps.matrix(b, b) += g;
        *stamps.matrix(a, b) -= g;
        *stamps.matrix(b, a) -= g;
    }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        const std::complex<double> y = 1.0 / value;
        *stamps.complexMatrix(a, a) += y;
        *stamps.complexMatrix(b, b) += y;
        *stamps.complexMatrix(a, b) -= y;
        *stamps.complexMatrix(b, a) -= y;
    }
    double current(const double* x, double) const override { return (x[a] - x[b]) / value; }
};

}  // namespace

std::unique_ptr<Element> readResistor(const CardStart& card, std::string& error) {
    double value = 0;
    if (!readOneValue(card, value, error)) return nullptr;
    return std::make_unique<Resistor>(card.name, card.a, card.b, value);
}

}  // namespace velmo::analogue
