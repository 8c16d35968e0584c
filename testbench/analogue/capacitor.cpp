// Cname n1 n2 farads: q = C (v(n1) - v(n2)).
#include <cmath>

#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class Capacitor final : public ReactiveElement {
public:
    using ReactiveElement::ReactiveElement;

    bool check(std::string& error) const override {
        if (std::isfinite(value) && value >= 0) return true;
        error = name + " needs a finite value of 0 or more";
        return false;
    }
    void acLoad(double omega, Stamps& stamps, double*, double*) override {
        const std::complex<double> y(0, omega * value);
        *stamps.complexMatrix(a, a) += y;
        *stamps.complexMatrix(b, b) += y;
        *stamps.complexMatrix(a, b) -= y;
        *stamps.complexMatrix(b, a) -= y;
    }
    double current(const double*, double) const override { return derivative(); }
    bool readsCurrent() const override { return false; }

private:
    double across(const double* x) const override { return x[a] - x[b]; }
    void stampCompanion(double g, double history, Stamps& stamps) override {
        *stamps.matrix(a, a) += g;
        *stamps.matrix(b, b) += g;
        *stamps.matrix(a, b) -= g;
        *stamps.matrix(b, a) -= g;
        *stamps.rhs(a) += history;
        *stamps.rhs(b) -= history;
    }
};

}  // namespace

std::unique_ptr<Element> readCapacitor(const CardStart& card, std::string& error) {
    double value = 0;
    if (!readOneValue(card, value, error)) return nullptr;
    return std::make_unique<Capacitor>(card.name, card.a, card.b, value);
}

}  // namespace velmo::analogue
