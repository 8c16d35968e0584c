// Vname n+ n- [source]: v(n+) - v(n-) is the source's value; its current
// is a branch row.
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class VoltageSource final : public SourceElement {
public:
    using SourceElement::SourceElement;

    bool check(std::string& error) const override {
        if (!SourceElement::check(error)) return false;
        if (a != b) return true;
        error = "voltage source " + name + " has both ends on one node";
        return false;
    }
    bool hasBranch() const override { return true; }
    void load(double time, double*, Stamps& stamps) override {
        *stamps.matrix(a, branch) += 1;
        *stamps.matrix(b, branch) -= 1;
        *stamps.matrix(branch, a) += 1;
        *stamps.matrix(branch, b) -= 1;
        *stamps.rhs(branch) += valueFor(time, stamps.state());
    }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        *stamps.complexMatrix(a, branch) += 1;
        *stamps.complexMatrix(b, branch) -= 1;
        *stamps.complexMatrix(branch, a) += 1;
        *stamps.complexMatrix(branch, b) -= 1;
        *stamps.complexRhs(branch) += excitation();
    }
    double current(const double* x, double) const override { return x[branch]; }
};

}  // namespace

std::unique_ptr<Element> readVoltageSource(const CardStart& card, std::string& error) {
    Source source;
    if (!readSource(card, source, error)) return nullptr;
    return std::make_unique<VoltageSource>(card.name, card.a, card.b, std::move(source));
}

}  // namespace velmo::analogue
