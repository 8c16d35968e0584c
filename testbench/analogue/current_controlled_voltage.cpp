// Hname n+ n- Vname transresistance: v(n+) - v(n-) = r i(Vname); its own
// current is a branch row.
#include "testbench/analogue/current_controlled.h"
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

class CurrentControlledVoltage final : public CurrentControlled {
public:
    using CurrentControlled::CurrentControlled;

    bool check(std::string& error) const override {
        if (!finiteGain(error)) return false;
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
        *cell(branch, controlRow()) -= gain_;
    }
};

}  // namespace

std::unique_ptr<Element> readCurrentControlledVoltage(const CardStart& card, std::string& error) {
    std::string source;
    double gain = 0;
    if (!readControlledByCurrent(card, source, gain, error)) return nullptr;
    return std::make_unique<CurrentControlledVoltage>(card.name, card.a, card.b, std::move(source), gain);
}

}  // namespace velmo::analogue
