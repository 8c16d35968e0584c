/*
 * Reads the signal, level and tolerances of an analogue check line, and feeds the timepoints of a
 * run to the check that watches them. The readers fill an AnalogueCheckLine and stop at the first
 * word they can't accept. During the run, sample() keeps the latest point and passes each new one
 * to take() with the one before it.
 */
#include "testbench/lines/checks/analogue_check.h"

#include "testbench/report/time_text.h"

namespace velmo::testbench {

bool readSignalLevel(BenchLine& line, CheckLine& check, AnalogueCheckLine& c) {
    if (!atAnalogueSignal(line)) return line.fail("say what to check, e.g. V(out) or I(V1)");
    // V node, I source: the word after the V or I names what the circuit may lack.
    if (const BenchWord* named = line.peekAhead(1)) c.signalWord = named->span();
    if (!readAnalogueSignal(line, c.signal)) return false;
    if (!line.number(c.level, "the value to check")) return false;
    // A node's voltage to ground is a VCD signal; a difference or a
    // current is not drawn.
    if (c.signal.kind == 'V' && c.signal.b.empty()) check.signals.push_back("analogue." + c.signal.a);
    return true;
}

bool readTolerances(BenchLine& line, AnalogueCheckLine& c, bool timeTolerance) {
    // Options may come in any order, and a repeated one overwrites the earlier value.
    while (!line.atEnd()) {
        std::string key, value;
        if (!line.keyValue(key, value)) return line.fail("unexpected '" + line.peek().text + "'");
        key = lower(key);
        if (timeTolerance && key == "tol") {
            if (!line.timeText(value, c.timeTolerance, "the time tolerance")) return false;
        } else if (!timeTolerance && (key == "tol" || key == "reltol")) {
            double& target = key == "tol" ? c.tolerance : c.relativeTolerance;
            if (!line.numberText(value, target, "the tolerance")) return false;
            // Negative values are kept for "not given", which selects the default, so a written
            // one is refused.
            if (target < 0) return line.fail("a tolerance is not negative");
        } else {
            return line.fail("unknown option " + key + (timeTolerance ? " (a crossing takes TOL=T)" : " (TOL= or RELTOL=)"));
        }
    }
    return true;
}

void AnalogueWatch::sample(double t, double value) {
    // The old point is copied before the members are overwritten, because take() runs with lastT_
    // and lastV_ already at the new point. After points (1, 0) and (2, 4), the second call gets
    // lastT 1 and lastV 0 while lastT_ is 2.
    const bool hadLast = seen_;
    const double lastT = lastT_, lastV = lastV_;
    seen_ = true;
    lastT_ = t;
    lastV_ = value;
    take(t, value, hadLast, lastT, lastV);
}

CheckVerdict AnalogueWatch::notReached(CheckVerdict v, Picoseconds reached) {
    v.actual = "the run stopped at " + formatTime(reached);
    return v;
}

}  // namespace velmo::testbench
