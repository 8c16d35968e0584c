// Cname n1 n2 farads: q = C (v(n1) - v(n2)).
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class Capacitor final : public ReactiveElement {
public:
    using ReactiveElement::ReactiveElement;

    // The admittance is j omega C, purely imaginary and zero at omega 0, where the capacitor is
    // open.
    void acLoad(double omega, Stamps& stamps, double*, double*) override {
        stampConductance([&](int r, int c) { return stamps.complexMatrix(r, c); }, a, b,
                         std::complex<double>(0, omega * value));
    }
    // The current is dq/dt, taken from the base class, so the solution and time go unused.
    double current(const double*, double) const override { return derivative(); }
    bool readsCurrent() const override { return false; }

private:
    double across(const double* x) const override { return x[a] - x[b]; }
    // For one step the capacitor becomes a conductance g beside a current source: the current from
    // a to b is g (v(a) - v(b)) - history, hence history enters a and leaves b.
    void stampCompanion(double g, double history, Stamps& stamps) override {
        stampConductance([&](int r, int c) { return stamps.matrix(r, c); }, a, b, g);
        *stamps.rhs(a) += history;
        *stamps.rhs(b) -= history;
    }
};

}  // namespace

const ElementKind capacitorKind = {"c", readValued<Capacitor>, "Cname N1 N2 VALUE",
    "A capacitor between two analogue nodes.", "RR"};

}  // namespace velmo::analogue
