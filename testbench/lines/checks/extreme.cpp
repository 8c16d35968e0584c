// .check min|max SIGNAL VALUE [FROM T1] [TO T2]: the least or the most the
// signal reaches in the window, against VALUE.
#include "testbench/lines/checks/analogue_check.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/report/time_text.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

namespace {

// Serves both min and max: the line reads the same for either, and the direction of the comparison
// is chosen by the template argument at placement.
bool readExtreme(BenchLine& line, BenchFile& bench, CheckLine& check) {
    AnalogueCheckLine c;
    if (!readSignalLevel(line, check, c) || !readWindow(line, bench, c.from, c.to)) return false;
    looksOver(check, c.from, c.to);
    check.detail = std::move(c);
    return true;
}

// Keeps a running extreme over the samples inside the window, the least or the most by the flag,
// and compares it with the level at the end.
template <bool minimum>
class ExtremeCheck final : public AnalogueWatch {
public:
    explicit ExtremeCheck(const CheckLine& check)
        : AnalogueWatch(check), from_(secondsAt(c_.from)), to_(secondsAt(c_.to)) {}

    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        // The text names the part of the window that was really run, so a window open to the end
        // shows the time reached.
        const Picoseconds to = std::min(c_.to, reached);
        v.what = std::string(minimum ? "min" : "max") + " of " + c_.signal.text() + " from " + formatTime(c_.from) +
                 " to " + formatTime(to);
        v.expected = std::string(minimum ? ">= " : "<= ") + scriptNumberText(c_.level);
        // No sample fell in the window, so there is no extreme to compare.
        if (!found_) return notReached(v, reached);
        v.actual = scriptNumberText(value_) + " at " + formatTime(picosecondsOf(when_));
        v.passed = minimum ? value_ >= c_.level : value_ <= c_.level;
        return v;
    }

private:
    void take(double t, double value, bool, double, double) override {
        if (t < from_ || t > to_) return;
        // The comparison is strict, so of equal extremes the earliest time is kept: samples 3, 5,
        // 5 for max report the first 5.
        if (!found_ || (minimum ? value < value_ : value > value_)) {
            found_ = true;
            value_ = value;
            when_ = t;
        }
    }

    double from_, to_;   // seconds
};

// Hands over the window's bounds together with the watch; the flag picks which of the two checks
// is built.
template <bool minimum>
bool placeExtreme(const CheckLine& check, Placement& circuit) {
    const AnalogueCheckLine& c = detailOf<AnalogueCheckLine>(check);
    return placeAnalogueWatch<ExtremeCheck<minimum>>(check, circuit, {c.from, c.to});
}

}  // namespace

const CheckKind minCheck = {"min", ".check min SIGNAL VALUE [FROM T1] [TO T2]",
    "The analogue SIGNAL never falls below VALUE in the window (the whole run by default).", readExtreme,
    placeExtreme<true>};
const CheckKind maxCheck = {"max", ".check max SIGNAL VALUE [FROM T1] [TO T2]",
    "The analogue SIGNAL never rises above VALUE in the window (the whole run by default).", readExtreme,
    placeExtreme<false>};

}  // namespace velmo::testbench
