// .check cross SIGNAL VALUE [RISING|FALLING] AT TIME [TOL=T]: the signal's
// first crossing of VALUE comes within TOL of TIME.
#include "testbench/lines/checks/analogue_check.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/report/time_text.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

namespace {

// Takes the signal and level, an optional direction, the AT time and then the tolerances, in that
// order. The direction is only peeked at before it is taken, so that AT stays on the line when no
// direction is given.
bool readCross(BenchLine& line, BenchFile& bench, CheckLine& check) {
    AnalogueCheckLine c;
    if (!readSignalLevel(line, check, c)) return false;
    if (!line.atEnd() && (line.peek().is("rising") || line.peek().is("falling")))
        c.edge = lower(line.take().text) == "rising" ? CheckEdge::Rising : CheckEdge::Falling;
    if (line.atEnd() || !line.peek().is("at")) return line.fail("a crossing check wants AT T, the time it is due");
    line.take();
    if (!line.time(c.at, "the time the crossing is due")) return false;
    noteTime(bench, c.at);
    if (!readTolerances(line, c, true)) return false;
    looksAtInstant(check, c.at);
    check.detail = std::move(c);
    return true;
}

// Keeps the first crossing in the wanted direction and judges it at the end. A later crossing is
// ignored even if it lies nearer the due time.
class CrossCheck final : public AnalogueWatch {
public:
    explicit CrossCheck(const CheckLine& check) : AnalogueWatch(check) {}

    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        const char* edge = c_.edge == CheckEdge::Rising ? " rising" : c_.edge == CheckEdge::Falling ? " falling" : "";
        v.what = c_.signal.text() + " crossing " + scriptNumberText(c_.level) + edge;
        v.expected = "at " + formatTime(c_.at) + " +- " + formatTime(c_.timeTolerance);
        if (!found_) {
            v.actual = "no crossing up to " + formatTime(reached);
            return v;
        }
        const Picoseconds ps = picosecondsOf(when_);
        v.actual = "at " + formatTime(ps);
        // The distance either side of the due time: crossings at 98 ns and 102 ns are both 2 ns
        // off 100 ns. A distance equal to the tolerance passes.
        const Picoseconds off = ps > c_.at ? ps - c_.at : c_.at - ps;
        v.passed = off <= c_.timeTolerance;
        return v;
    }

private:
    void take(double t, double value, bool hadLast, double lastT, double lastV) override {
        // A crossing needs two samples, so the first one can only serve as the start of a step.
        if (found_ || !hadLast) return;
        const double a = lastV - c_.level, b = value - c_.level;
        // The step must start strictly on one side and may end on the level itself. Since a is not
        // zero and b is zero or of the other sign, a - b below cannot be zero.
        const bool rises = a < 0 && b >= 0, falls = a > 0 && b <= 0;
        if (!(c_.edge == CheckEdge::Rising ? rises : c_.edge == CheckEdge::Falling ? falls : rises || falls)) return;
        found_ = true;
        // Places the crossing on a straight line between the samples. With a level of 2.5, going
        // from 2 at time 10 to 3 at time 20 gives a = -0.5 and b = 0.5, so half the step, and 15.
        when_ = lastT + (t - lastT) * (a / (a - b));
    }
};

bool placeCross(const CheckLine& check, Placement& circuit) {
    return placeAnalogueWatch<CrossCheck>(check, circuit, {});
}

}  // namespace

const CheckKind crossCheck = {"cross", ".check cross SIGNAL VALUE [RISING|FALLING] AT TIME [TOL=T]",
    "The analogue SIGNAL first crosses VALUE, either way or as named, within TOL of TIME (1 ns by default).",
    readCross, placeCross};

}  // namespace velmo::testbench
