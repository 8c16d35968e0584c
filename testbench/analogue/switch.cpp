// Sname n+ n- nc+ nc- MODEL [ON|OFF]: a resistance between n+ and n-, RON
// while the switch is on and ROFF while off. It turns on when v(nc+) -
// v(nc-) rises above VT + VH and off when it falls below VT - VH; in
// between it keeps its state (the hysteresis). It starts off, or on with
// ON. A step in which it changes state ends where the control voltage
// crosses, so that the change is seen where it happens.
//
//   .model NAME SW(RON=1 ROFF=1e12 VT=0 VH=0)
#include <algorithm>
#include <cmath>
#include <limits>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

const ModelParameter kSwitchParameters[4] = {{"ron", 1}, {"roff", 1e12}, {"vt", 0}, {"vh", 0}};

bool checkSwitchModel(const ModelCard& card, std::string& error) {
    const double ron = card.value("ron"), roff = card.value("roff"), vt = card.value("vt"), vh = card.value("vh");
    if (!(ron > 0) || !(roff > 0) || !std::isfinite(ron) || !std::isfinite(roff)) {
        error = "a switch's RON and ROFF must be finite and greater than 0";
        return false;
    }
    if (!std::isfinite(vt) || !(vh >= 0) || !std::isfinite(vh)) {
        error = "a switch's VT must be finite and its VH finite and 0 or more";
        return false;
    }
    return true;
}

namespace {

class Switch final : public Element {
public:
    Switch(std::string name, int a, int b, int plus, int minus, std::string model, bool on)
        : Element(std::move(name), a, b), plus_(plus), minus_(minus), model_(std::move(model)), accepted_(on),
          loaded_(on) {}

    bool check(std::string&) const override { return true; }
    bool bind(const Circuit& circuit, std::string& error) override {
        const ModelCard* card = findModelOf(circuit, name, model_, "sw", error);
        if (card == nullptr) return false;
        gOn_ = 1 / card->value("ron");
        gOff_ = 1 / card->value("roff");
        on_ = card->value("vt") + card->value("vh");
        off_ = card->value("vt") - card->value("vh");
        return true;
    }
    bool linear() const override { return false; }
    bool watchesTimepoints() const override { return true; }

    void load(double, double* x, Stamps& stamps) override {
        const bool on = stateAt(control(x));
        // A state other than the last load's is a new system: the iterate
        // it came from has not converged.
        if (on != loaded_) stamps.limitedIterate();
        loaded_ = on;
        stampConductance([&](int r, int c) { return stamps.matrix(r, c); }, a, b, on ? gOn_ : gOff_);
    }
    void acLoad(double, Stamps& stamps, double*, double*) override {
        stampConductance([&](int r, int c) { return stamps.complexMatrix(r, c); }, a, b, loaded_ ? gOn_ : gOff_);
    }
    double eventTime(double from, double to, const double* x) override {
        const double v = control(x);
        const bool on = stateAt(v);
        if (on == accepted_ || !(from < to)) return std::numeric_limits<double>::infinity();
        const double threshold = on ? on_ : off_;
        const double span = v - acceptedControl_;
        const double fraction = span != 0 ? std::clamp((threshold - acceptedControl_) / span, 0.0, 1.0) : 0.0;
        return from + fraction * (to - from);
    }
    void accept(double, double* x) override {
        acceptedControl_ = control(x);
        accepted_ = stateAt(acceptedControl_);
    }
    double current(const double* x, double) const override { return (accepted_ ? gOn_ : gOff_) * (x[a] - x[b]); }

private:
    double control(const double* x) const { return x[plus_] - x[minus_]; }
    bool stateAt(double v) const { return v > on_ ? true : v < off_ ? false : accepted_; }

    const int plus_, minus_;
    const std::string model_;
    double gOn_ = 1, gOff_ = 1e-12, on_ = 0, off_ = 0;
    bool accepted_, loaded_;        // the state at the last accepted timepoint, and at the last load
    double acceptedControl_ = 0;
};

std::unique_ptr<Element> readSwitch(const CardStart& card, std::string& error) {
    const auto& rest = card.rest;
    if (rest.size() < 3 || rest.size() > 4) {
        error = card.name + " wants the two controlling nodes and a model: " + card.name + " n+ n- nc+ nc- MODEL [ON|OFF]";
        return nullptr;
    }
    bool on = false;
    if (rest.size() == 4) {
        const std::string state = foldName(rest[3]);
        if (state != "on" && state != "off") {
            error = card.name + ": unexpected '" + rest[3] + "' (ON or OFF)";
            return nullptr;
        }
        on = state == "on";
    }
    const int plus = card.circuit.node(rest[0]);
    const int minus = card.circuit.node(rest[1]);
    return std::make_unique<Switch>(card.name, card.a, card.b, plus, minus, rest[2], on);
}

}  // namespace

const ElementKind switchKind = {"s", readSwitch, "Sname N+ N- NC+ NC- MODEL [ON|OFF]",
    "A switch of an SW model: on above VT + VH, off below VT - VH, as it was between.", "RRRR"};

}  // namespace velmo::analogue
