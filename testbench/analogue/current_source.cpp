// Iname n+ n- [source]: the source's current, from n+ through the source
// to n-: taken out of the node n+ and driven into n-.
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

const ElementKind currentSourceKind = {"i", readSourced<CurrentSource>,
    "Iname N+ N- [[DC] VALUE] [AC [MAG [PHASE]]] [PULSE(...) | SIN(...) | EXP(...) | PWL(...)]",
    "A current source, driving its current out of N+ and into N-.", "DR"};

}  // namespace velmo::analogue
