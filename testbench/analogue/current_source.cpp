// Iname n+ n- [source]: the source's current, out of n+ through the
// circuit and into n-.
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class CurrentSource final : public SourceElement {
public:
    using SourceElement::SourceElement;

    void load(double time, double*, Stamps& stamps) override {
        const double value = valueFor(time, stamps.state());
        *stamps.rhs(a) -= value;
        *stamps.rhs(b) += value;
    }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        const std::complex<double> e = excitation();
        *stamps.complexRhs(a) -= e;
        *stamps.complexRhs(b) += e;
    }
    double current(const double*, double time) const override { return source.waveform.value(time); }
};

}  // namespace

std::unique_ptr<Element> readCurrentSource(const CardStart& card, std::string& error) {
    Source source;
    if (!readSource(card, source, error)) return nullptr;
    return std::make_unique<CurrentSource>(card.name, card.a, card.b, std::move(source));
}

}  // namespace velmo::analogue
