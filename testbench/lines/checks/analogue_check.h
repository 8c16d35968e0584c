// What the analogue checks share (.check at TIME SIGNAL ..., min, max,
// cross): SIGNAL VALUE and its options read, the signal's probe placed,
// and a watch that hears the probe's timepoints as the run makes them,
// keeping what its check needs (a value, an extreme, a crossing) so that
// a long run records nothing per timepoint.
#pragma once

#include <initializer_list>
#include <memory>

#include "testbench/circuit/analogue_bench.h"
#include "testbench/circuit/placement.h"
#include "testbench/lines/analogue_lines.h"
#include "testbench/lines/checks/check_words.h"

namespace velmo::testbench {

struct AnalogueCheckLine {
    AnalogueSignal signal;
    WordSpan signalWord;                 // its node's or source's word
    double level = 0;
    double tolerance = -1;               // at: volts or amperes; -1 for the default
    double relativeTolerance = -1;
    Picoseconds timeTolerance = 1000;    // cross
    Picoseconds at = 0;                  // at; cross: when the crossing is due
    Picoseconds from = 0, to = kEndOfTime;
    CheckEdge edge = CheckEdge::Both;    // cross
};

// SIGNAL VALUE, the signal one the report draws.
bool readSignalLevel(BenchLine& line, CheckLine& check, AnalogueCheckLine& c);
// TOL= and RELTOL= (TOL=T, a time, for a crossing) to the end of the line.
bool readTolerances(BenchLine& line, AnalogueCheckLine& c, bool timeTolerance);
// The rest of .check at TIME SIGNAL ..., handed over by `at`.
bool readAnalogueAt(BenchLine& line, BenchFile& bench, CheckLine& check, Picoseconds at);

class AnalogueWatch : public BenchCheck, public AnalogueObserver {
public:
    explicit AnalogueWatch(const CheckLine& check) : c_(detailOf<AnalogueCheckLine>(check)) { line = check.line; }
    void sample(double t, double value) final;

protected:
    // A timepoint, after the one before it (`hadLast` false for the first).
    virtual void take(double t, double value, bool hadLast, double lastT, double lastV) = 0;
    static CheckVerdict notReached(CheckVerdict v, Picoseconds reached);

    AnalogueCheckLine c_;
    bool seen_ = false;              // a timepoint came
    double lastT_ = 0, lastV_ = 0;   // the last one
    bool found_ = false;             // the value, extreme or crossing the check looks for
    double value_ = 0, when_ = 0;
};

// The check's signal probed (false, having failed at the line, for one
// the circuit lacks), the times in `need` solved as timepoints of their
// own, and a Watch of the check added to the circuit.
template <class Watch>
bool placeAnalogueWatch(const CheckLine& check, Placement& circuit, std::initializer_list<Picoseconds> need) {
    const AnalogueCheckLine& c = detailOf<AnalogueCheckLine>(check);
    std::string why;
    const int probe = circuit.analogue().probe(c.signal, why);
    if (probe < 0) return circuit.fail(check.line, c.signalWord, why);
    // Values at the check's times are solved there, not interpolated.
    for (Picoseconds t : need) circuit.analogue().needTimepoint(t);
    auto watch = std::make_unique<Watch>(check);
    circuit.analogue().observe(probe, *watch);
    circuit.circuit().checks.push_back(std::move(watch));
    return true;
}

}  // namespace velmo::testbench
