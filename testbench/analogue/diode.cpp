// Dname n+ n- MODEL [AREA]: a junction diode, anode n+, at 27 °C.
//
//   .model NAME D(IS=1e-14 N=1 RS=0 CJO=0 VJ=1 M=0.5 TT=0 BV=∞ IBV=1m)
//
// The junction current is IS (exp(v / N vt) - 1), with GMIN across it;
// below -3 N vt it tends to -IS, and past the breakdown knee (from BV and
// IBV, as SPICE finds it) it grows as the forward current does. The
// junction's charge is the depletion charge of CJO, VJ and M (continued
// as a parabola above VJ / 2) plus TT times the current. RS is in series,
// to an internal node. Each Newton step of the junction voltage is
// limited as SPICE limits it, so that the exponential never overflows
// and the iteration converges from far away.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/element_kinds.h"
#include "testbench/analogue/spice_value.h"

namespace velmo::analogue {

const ModelParameter kDiodeParameters[9] = {
    {"is", 1e-14}, {"n", 1},   {"rs", 0},  {"cjo", 0},   {"vj", 1},
    {"m", 0.5},    {"tt", 0},  {"bv", std::numeric_limits<double>::infinity()}, {"ibv", 1e-3},
};

bool checkDiodeModel(const ModelCard& card, std::string& error) {
    auto positive = [&](const char* p) { return card.value(p) > 0 && std::isfinite(card.value(p)); };
    auto notNegative = [&](const char* p) { return card.value(p) >= 0 && std::isfinite(card.value(p)); };
    if (!positive("is") || !positive("n") || !positive("vj") || !positive("ibv")) {
        error = "a diode's IS, N, VJ and IBV must be finite and greater than 0";
        return false;
    }
    if (!notNegative("rs") || !notNegative("cjo") || !notNegative("tt")) {
        error = "a diode's RS, CJO and TT must be finite and 0 or more";
        return false;
    }
    if (!(card.value("m") > 0 && card.value("m") < 1)) {
        error = "a diode's M must be between 0 and 1";
        return false;
    }
    if (!(card.value("bv") > 0)) {
        error = "a diode's BV must be greater than 0";
        return false;
    }
    return true;
}

namespace {

// kT/q at 27 °C.
constexpr double thermalVoltage = 1.38064852e-23 * 300.15 / 1.6021766208e-19;
constexpr double depletionFraction = 0.5;   // FC: where the depletion charge turns parabolic

class Diode final : public Element {
public:
    Diode(std::string name, int a, int b, std::string model, double area)
        : Element(std::move(name), a, b), model_(std::move(model)), area_(area) {}

    bool check(std::string& error) const override {
        if (area_ > 0 && std::isfinite(area_)) return true;
        error = name + " needs an area greater than 0";
        return false;
    }
    bool bind(const Circuit& circuit, std::string& error) override;
    bool linear() const override { return false; }
    bool hasInternalNode() const override { return rs_ > 0; }
    bool integrates() const override { return charged_; }

    void load(double, double* x, Stamps& stamps) override;
    void acLoad(double omega, Stamps& stamps, double*, double*) override;
    double current(const double* x, double) const override {
        if (rs_ > 0) return (x[a] - x[anode()]) / rs_;
        return junctionCurrent(x[a] - x[b], 0).current + i_;
    }

    void startIntegration(const double* x) override {
        std::fill(std::begin(q_), std::end(q_), charge(across(x)));
        i_ = 0;
    }
    double truncationStep(const StepHistory& h, const double* x) const override {
        const double q = charge(across(x));
        const double i = h.order == 1 ? (q - q_[0]) / h.step : 2 * (q - q_[0]) / h.step - i_;
        return storedTruncationStep(h, q, i, q_, i_);
    }
    void acceptIntegration(int order, double step, const double* x) override {
        const double q = charge(across(x));
        i_ = order == 1 ? (q - q_[0]) / step : 2 * (q - q_[0]) / step - i_;
        q_[2] = q_[1];
        q_[1] = q_[0];
        q_[0] = q;
    }

private:
    struct Junction {
        double current, conductance;
    };
    int anode() const { return rs_ > 0 ? internal : a; }
    double across(const double* x) const { return x[anode()] - x[b]; }
    Junction junctionCurrent(double v, double gmin) const;
    // The stored charge at v; `capacitance` gets dq/dv.
    double charge(double v, double* capacitance = nullptr) const;
    double limit(double v, double last) const;

    const std::string model_;
    const double area_;
    double is_ = 1e-14, vte_ = thermalVoltage, rs_ = 0, cjo_ = 0, vj_ = 1, m_ = 0.5, tt_ = 0;
    double knee_ = std::numeric_limits<double>::infinity();   // the breakdown voltage the current is continued from
    double vcrit_ = 0;
    bool charged_ = false;       // it stores a charge (CJO or TT)
    double vd_ = 0;              // the junction voltage of the last load, limited
    double gd_ = 0, cd_ = 0;     // at the last load, for the small-signal system
    double q_[3] = {0, 0, 0};    // the charge at the last three accepted times
    double i_ = 0;               // its derivative at the last one
};

bool Diode::bind(const Circuit& circuit, std::string& error) {
    const ModelCard* card = findModelOf(circuit, name, model_, "d", error);
    if (card == nullptr) return false;
    is_ = card->value("is") * area_;
    vte_ = card->value("n") * thermalVoltage;
    rs_ = card->value("rs") / area_;
    cjo_ = card->value("cjo") * area_;
    vj_ = card->value("vj");
    m_ = card->value("m");
    tt_ = card->value("tt");
    charged_ = cjo_ > 0 || tt_ > 0;
    vcrit_ = vte_ * std::log(vte_ / (std::sqrt(2.0) * is_));
    const double bv = card->value("bv");
    if (std::isfinite(bv)) {
        // The knee where the reverse current reaches IBV: found by fixed
        // point, as SPICE does, unless IBV is below what IS alone draws there.
        const double ibv = card->value("ibv") * area_;
        if (ibv < is_ * bv / vte_) {
            knee_ = bv;
        } else {
            double knee = bv - vte_ * std::log(1 + ibv / is_);
            for (int k = 0; k < 25; ++k) {
                knee = bv - vte_ * std::log(ibv / is_ + 1 - knee / vte_);
                const double reached = is_ * (std::exp((bv - knee) / vte_) - 1 + knee / vte_);
                if (std::fabs(reached - ibv) <= 1e-3 * ibv) break;
            }
            knee_ = knee;
        }
    }
    return true;
}

Diode::Junction Diode::junctionCurrent(double v, double gmin) const {
    if (v >= -3 * vte_) {
        const double e = std::exp(v / vte_);
        return {is_ * (e - 1) + gmin * v, is_ * e / vte_ + gmin};
    }
    if (v >= -knee_) {
        const double r = 3 * vte_ / (v * std::numbers::e);
        const double r3 = r * r * r;
        return {-is_ * (1 + r3) + gmin * v, is_ * 3 * r3 / v + gmin};
    }
    const double e = std::exp(-(knee_ + v) / vte_);
    return {-is_ * e + gmin * v, is_ * e / vte_ + gmin};
}

double Diode::charge(double v, double* capacitance) const {
    // TT times the junction's own current, without GMIN.
    const Junction j = junctionCurrent(v, 0);
    double q = tt_ * j.current, c = tt_ * j.conductance;
    if (cjo_ > 0) {
        const double corner = depletionFraction * vj_;
        if (v < corner) {
            const double arg = 1 - v / vj_;
            const double s = std::exp(-m_ * std::log(arg));
            q += vj_ * cjo_ * (1 - arg * s) / (1 - m_);
            c += cjo_ * s;
        } else {
            const double f1 = vj_ * (1 - std::pow(1 - depletionFraction, 1 - m_)) / (1 - m_);
            const double f2 = std::pow(1 - depletionFraction, 1 + m_);
            const double f3 = 1 - depletionFraction * (1 + m_);
            const double c2 = cjo_ / f2;
            q += cjo_ * f1 + c2 * (f3 * (v - corner) + m_ / (2 * vj_) * (v * v - corner * corner));
            c += c2 * (f3 + m_ * v / vj_);
        }
    }
    if (capacitance != nullptr) *capacitance = c;
    return q;
}

// SPICE's limit on a junction's step: beyond the critical voltage a step
// up is taken on a logarithmic scale, and a step down is at most about
// twice the voltage it started from.
double limitJunction(double v, double last, double vte, double vcrit, bool& limited) {
    limited = false;
    if (v > vcrit && std::fabs(v - last) > 2 * vte) {
        limited = true;
        if (last > 0) {
            const double arg = 1 + (v - last) / vte;
            return arg > 0 ? last + vte * std::log(arg) : vcrit;
        }
        return vte * std::log(v / vte);
    }
    if (v < 0) {
        const double floor = last > 0 ? -last - 1 : 2 * last - 1;
        if (v < floor) {
            limited = true;
            return floor;
        }
    }
    return v;
}

void Diode::load(double, double* x, Stamps& stamps) {
    const LoadState& s = stamps.state();
    const double v = across(x);
    bool limited = false;
    double vd = v;
    // In breakdown the same limit applies, mirrored about the knee.
    if (std::isfinite(knee_) && v < std::min(0.0, -knee_ + 10 * vte_))
        vd = -(limitJunction(-(v + knee_), -(vd_ + knee_), vte_, vcrit_, limited) + knee_);
    else
        vd = limitJunction(v, vd_, vte_, vcrit_, limited);
    if (limited) stamps.limitedIterate();
    vd_ = vd;

    const Junction j = junctionCurrent(vd, s.gmin);
    double current = j.current, conductance = j.conductance;
    gd_ = j.conductance;
    if (charged_) {
        double c = 0;
        const double q = charge(vd, &c);
        cd_ = c;
        // The charge's companion, as a capacitor's (open at the operating
        // point, its cells asked for all the same).
        if (!s.operatingPoint) {
            const double g = s.order == 1 ? c / s.step : 2 * c / s.step;
            const double i = s.order == 1 ? (q - q_[0]) / s.step : 2 * (q - q_[0]) / s.step - i_;
            current += i;
            conductance += g;
        }
    }
    const int p = anode();
    const double equivalent = current - conductance * vd;
    auto cell = [&](int r, int c) { return stamps.matrix(r, c); };
    stampConductance(cell, p, b, conductance);
    *stamps.rhs(p) -= equivalent;
    *stamps.rhs(b) += equivalent;
    if (rs_ > 0) stampConductance(cell, a, p, 1 / rs_);
}

void Diode::acLoad(double omega, Stamps& stamps, double*, double*) {
    const int p = anode();
    auto cell = [&](int r, int c) { return stamps.complexMatrix(r, c); };
    stampConductance(cell, p, b, std::complex<double>(gd_, omega * cd_));
    if (rs_ > 0) stampConductance(cell, a, p, 1 / rs_);
}

std::unique_ptr<Element> readDiode(const CardStart& card, std::string& error) {
    const auto& rest = card.rest;
    if (rest.empty() || rest.size() > 2) {
        error = card.name + " wants a model and an optional area: " + card.name + " n+ n- MODEL [AREA]";
        return nullptr;
    }
    double area = 1;
    if (rest.size() == 2 && !parseSpiceValue(rest[1], area, error)) {
        error = card.name + ": " + error;
        return nullptr;
    }
    return std::make_unique<Diode>(card.name, card.a, card.b, rest[0], area);
}

}  // namespace

const ElementKind diodeKind = {"d", readDiode, "Dname N+ N- MODEL [AREA]",
    "A junction diode of a D model, its anode N+.", "RR"};

}  // namespace velmo::analogue
