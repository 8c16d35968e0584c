// Lname n1 n2 henries: v(n1) - v(n2) = d(L i)/dt, with i a branch row.
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class Inductor final : public ReactiveElement {
public:
    using ReactiveElement::ReactiveElement;

    bool hasBranch() const override { return true; }
    void acLoad(double omega, Stamps& stamps, double*, double*) override {
        auto cell = [&](int r, int c) { return stamps.complexMatrix(r, c); };
        stampBranch(cell, a, b, branch);
        *cell(branch, branch) -= std::complex<double>(0, omega * value);
    }
    double current(const double* x, double) const override { return x[branch]; }

private:
    double across(const double* x) const override { return x[branch]; }
    // Shorted at the operating point, where its own cell is asked for all
    // the same.
    void stampCompanion(double g, double history, Stamps& stamps) override {
        stampBranch([&](int r, int c) { return stamps.matrix(r, c); }, a, b, branch);
        *stamps.matrix(branch, branch) -= g;
        *stamps.rhs(branch) -= history;
    }
};

}  // namespace

const ElementKind inductorKind = {"l", readValued<Inductor>, "Lname N1 N2 VALUE",
    "An inductor between two analogue nodes.", "RR"};

}  // namespace velmo::analogue
