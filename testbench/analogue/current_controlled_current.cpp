// Fname n+ n- Vname gain: gain i(Vname) flows from n+ through the element
// to n-.
#include "testbench/analogue/current_controlled.h"
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class CurrentControlledCurrent final : public CurrentControlled {
public:
    using CurrentControlled::CurrentControlled;

    bool check(std::string& error) const override { return finiteGain(error); }
    void load(double, double*, Stamps& stamps) override { stamp([&](int r, int c) { return stamps.matrix(r, c); }); }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stamp([&](int r, int c) { return stamps.complexMatrix(r, c); });
    }
    double current(const double* x, double) const override { return gain_ * x[controlRow()]; }

private:
    template <class Cell>
    void stamp(Cell cell) {
        *cell(a, controlRow()) += gain_;
        *cell(b, controlRow()) -= gain_;
    }
};

}  // namespace

std::unique_ptr<Element> readCurrentControlledCurrent(const CardStart& card, std::string& error) {
    std::string source;
    double gain = 0;
    if (!readControlledByCurrent(card, source, gain, error)) return nullptr;
    return std::make_unique<CurrentControlledCurrent>(card.name, card.a, card.b, std::move(source), gain);
}

}  // namespace velmo::analogue
