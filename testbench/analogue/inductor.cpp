// Lname n1 n2 henries: v(n1) - v(n2) = d(L i)/dt, with i a branch row.
#include <cmath>

#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class Inductor final : public ReactiveElement {
public:
    using ReactiveElement::ReactiveElement;

    bool check(std::string& error) const override {
        if (std::isfinite(value) && value >= 0) return true;
        error = name + " needs a finite value of 0 or more";
        return false;
    }
    bool hasBranch() const override { return true; }
    void acLoad(double omega, Stamps& stamps, double*, double*) override {
        *stamps.complexMatrix(a, branch) += 1;
        *stamps.complexMatrix(b, branch) -= 1;
        *stamps.complexMatrix(branch, a) += 1;
        *stamps.complexMatrix(branch, b) -= 1;
        *stamps.complexMatrix(branch, branch) -= std::complex<double>(0, omega * value);
    }
    double current(const double* x, double) const override { return x[branch]; }

private:
    double across(const double* x) const override { return x[branch]; }
    // Shorted at the operating point, where its own cell is asked for all
    // the same.
    void stampCompanion(double g, double history, Stamps& stamps) override {
        *stamps.matrix(a, branch) += 1;
        *stamps.matrix(b, branch) -= 1;
        *stamps.matrix(branch, a) += 1;
        *stamps.matrix(branch, b) -= 1;
        *stamps.matrix(branch, branch) -= g;
        *stamps.rhs(branch) -= history;
    }
};

}  // namespace

std::unique_ptr<Element> readInductor(const CardStart& card, std::string& error) {
    double value = 0;
    if (!readOneValue(card, value, error)) return nullptr;
    return std::make_unique<Inductor>(card.name, card.a, card.b, value);
}

}  // namespace velmo::analogue
