// Vname n+ n- [source]: v(n+) - v(n-) is the source's value; its current
// is a branch row.
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

// Both loads stamp the same branch pattern, and the lambda handed to stampBranch picks the real or
// the complex matrix. Only the right-hand side differs: the source's value at that time in one,
// the AC excitation in the other.
class VoltageSource final : public SourceElement {
public:
    using SourceElement::SourceElement;

    // The base class's check runs first and its error stands: apartEnds is not asked after a
    // failure.
    bool check(std::string& error) const override {
        return SourceElement::check(error) && apartEnds("voltage source " + name, error);
    }
    bool hasBranch() const override { return true; }
    void load(double time, double*, Stamps& stamps) override {
        stampBranch([&](int r, int c) { return stamps.matrix(r, c); }, a, b, branch);
        *stamps.rhs(branch) += valueFor(time, stamps.state());
    }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stampBranch([&](int r, int c) { return stamps.complexMatrix(r, c); }, a, b, branch);
        *stamps.complexRhs(branch) += excitation();
    }
    // The current is itself an unknown of the system, so it is read from the solution at the
    // branch index.
    double current(const double* x, double) const override { return x[branch]; }
};

}  // namespace

const ElementKind voltageSourceKind = {"v", readSourced<VoltageSource>,
    "Vname N+ N- [[DC] VALUE] [AC [MAG [PHASE]]] [PULSE(...) | SIN(...) | EXP(...) | PWL(...)]",
    "A voltage source, its current counted from N+ through the source to N-.", "DR"};

}  // namespace velmo::analogue
