// .check at TIME SIGNAL VALUE [TOL=A] [RELTOL=R]: the signal within
// TOL + RELTOL * |VALUE| of VALUE at TIME. `at` hands the line over here
// when a SIGNAL follows its time.
#include <cmath>

#include "testbench/lines/checks/analogue_check.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/report/time_text.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

bool readAnalogueAt(BenchLine& line, BenchFile&, CheckLine& check, Picoseconds at) {
    check.kind = &analogueAtCheck;
    AnalogueCheckLine c;
    c.at = at;
    if (!readSignalLevel(line, check, c) || !readTolerances(line, c, false)) return false;
    looksAtInstant(check, at);
    check.detail = std::move(c);
    return true;
}

namespace {

class AnalogueAtCheck final : public AnalogueWatch {
public:
    explicit AnalogueAtCheck(const CheckLine& check) : AnalogueWatch(check), at_(secondsAt(c_.at)) {}

    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        v.what = c_.signal.text() + " at " + formatTime(c_.at);
        const double tol = c_.tolerance >= 0 ? c_.tolerance : c_.signal.kind == 'I' ? 1e-6 : 1e-3;
        const double rel = c_.relativeTolerance >= 0 ? c_.relativeTolerance : 1e-3;
        const double allowed = tol + rel * std::fabs(c_.level);
        v.expected = scriptNumberText(c_.level) + " +- " + scriptNumberText(allowed);
        if (reached < c_.at || !seen_) return notReached(v, reached);
        const double got = found_ ? value_ : lastV_;
        v.actual = scriptNumberText(got);
        v.passed = std::fabs(got - c_.level) <= allowed;
        return v;
    }

private:
    // The first timepoint at or after the check's time; between two, the
    // straight line through them.
    void take(double t, double value, bool hadLast, double lastT, double lastV) override {
        if (found_ || t < at_) return;
        found_ = true;
        value_ = t == at_ || !hadLast ? value : lastV + (value - lastV) * ((at_ - lastT) / (t - lastT));
    }

    double at_;   // seconds
};

bool placeAnalogueAt(const CheckLine& check, Placement& circuit) {
    return placeAnalogueWatch<AnalogueAtCheck>(check, circuit, {detailOf<AnalogueCheckLine>(check).at});
}

}  // namespace

const CheckKind analogueAtCheck = {"at", ".check at TIME SIGNAL VALUE [TOL=A] [RELTOL=R]",
    "The analogue SIGNAL is within TOL + RELTOL * |VALUE| of VALUE at TIME (TOL 1 mV or 1 uA, RELTOL 0.001 by default).",
    nullptr, placeAnalogueAt};

}  // namespace velmo::testbench
