// Ename n+ n- nc+ nc- gain: v(n+) - v(n-) = gain (v(nc+) - v(nc-)); its
// current is a branch row, as a voltage source's.
#include <cmath>

#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class VoltageControlledVoltage final : public Element {
public:
    VoltageControlledVoltage(std::string name, int a, int b, int plus, int minus, double gain)
        : Element(std::move(name), a, b), plus_(plus), minus_(minus), gain_(gain) {}

    bool check(std::string& error) const override {
        if (!std::isfinite(gain_)) {
            error = name + " needs a finite gain";
            return false;
        }
        if (a != b) return true;
        error = name + " has both ends on one node";
        return false;
    }
    bool hasBranch() const override { return true; }
    void load(double, double*, Stamps& stamps) override { stamp([&](int r, int c) { return stamps.matrix(r, c); }); }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stamp([&](int r, int c) { return stamps.complexMatrix(r, c); });
    }
    double current(const double* x, double) const override { return x[branch]; }

private:
    template <class Cell>
    void stamp(Cell cell) {
        *cell(a, branch) += 1;
        *cell(b, branch) -= 1;
        *cell(branch, a) += 1;
        *cell(branch, b) -= 1;
        *cell(branch, plus_) -= gain_;
        *cell(branch, minus_) += gain_;
    }
    const int plus_, minus_;
    const double gain_;
};

}  // namespace

std::unique_ptr<Element> readVoltageControlledVoltage(const CardStart& card, std::string& error) {
    int plus = 0, minus = 0;
    double gain = 0;
    if (!readControlledByVoltage(card, plus, minus, gain, error)) return nullptr;
    return std::make_unique<VoltageControlledVoltage>(card.name, card.a, card.b, plus, minus, gain);
}

}  // namespace velmo::analogue
