// Gname n+ n- nc+ nc- transconductance: gm (v(nc+) - v(nc-)) flows from
// n+ through the element to n-.
#include <cmath>

#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class VoltageControlledCurrent final : public Element {
public:
    VoltageControlledCurrent(std::string name, int a, int b, int plus, int minus, double gm)
        : Element(std::move(name), a, b), plus_(plus), minus_(minus), gm_(gm) {}

    bool check(std::string& error) const override {
        if (std::isfinite(gm_)) return true;
        error = name + " needs a finite transconductance";
        return false;
    }
    void load(double, double*, Stamps& stamps) override { stamp([&](int r, int c) { return stamps.matrix(r, c); }); }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stamp([&](int r, int c) { return stamps.complexMatrix(r, c); });
    }
    double current(const double* x, double) const override { return gm_ * (x[plus_] - x[minus_]); }

private:
    template <class Cell>
    void stamp(Cell cell) {
        *cell(a, plus_) += gm_;
        *cell(a, minus_) -= gm_;
        *cell(b, plus_) -= gm_;
        *cell(b, minus_) += gm_;
    }
    const int plus_, minus_;
    const double gm_;
};

}  // namespace

std::unique_ptr<Element> readVoltageControlledCurrent(const CardStart& card, std::string& error) {
    int plus = 0, minus = 0;
    double gm = 0;
    if (!readControlledByVoltage(card, plus, minus, gm, error)) return nullptr;
    return std::make_unique<VoltageControlledCurrent>(card.name, card.a, card.b, plus, minus, gm);
}

}  // namespace velmo::analogue
