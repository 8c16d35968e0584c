// .meas (or .measure) tran, in ngspice's syntax and with its results: a
// measurement reads the run's waveforms after it, finds times, values,
// averages and extremes in them, and prints what it found as ngspice
// prints it.
//
//   .meas tran NAME TRIG SIGNAL VAL=V [TD=T] [RISE=N|FALL=N|CROSS=N|..=LAST]
//                   TARG SIGNAL VAL=V [TD=T] [RISE|FALL|CROSS]   targ - trig
//   .meas tran NAME TRIG AT=T TARG ...                       from a fixed time
//   .meas tran NAME WHEN SIGNAL=V [TD=T] [FROM=T] [TO=T] [RISE|FALL|CROSS]
//   .meas tran NAME WHEN SIGNAL=SIGNAL2 ...                where the two meet
//   .meas tran NAME FIND SIGNAL WHEN SIGNAL2=V ...      a value at a crossing
//   .meas tran NAME FIND SIGNAL AT=T
//   .meas tran NAME DERIV SIGNAL AT=T | DERIV SIGNAL WHEN ...
//   .meas tran NAME AVG|RMS|MIN|MAX|PP|INTEG|MIN_AT|MAX_AT SIGNAL [FROM=T] [TO=T]
//   .meas tran NAME PARAM='EXPRESSION'               of earlier results
//   .meas ac NAME ...   the same over the AC sweep: frequencies for times,
//                       V() VR() VI() VM() VP() VDB() of node voltages
//
// A SIGNAL is V(node), V(a,b), I(source) or a digital net's V(net). The
// waveforms are straight between timepoints, as ngspice takes them: a
// crossing is found where a segment meets the level, rising where it was
// below and ends at or above it, falling the other way.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testbench/file/expression.h"

namespace velmo::testbench {

// A signal's value at each accepted timepoint, in time order.
struct Trace {
    std::vector<double> time;
    std::vector<double> value;
};

// Where a TRIG, TARG or WHEN finds its time.
struct MeasureCrossing {
    std::string signal;                  // as written, lower case: "v(out)"
    std::string other;                   // WHEN a=b: the second signal; empty for a level
    double level = 0;
    bool atTime = false;                 // TRIG AT=T: the time itself
    double at = 0;
    double delay = 0;                    // TD: crossings before it do not count
    enum class Edge { Cross, Rise, Fall } edge = Edge::Cross;
    int count = 1;                       // the count-th crossing; 0 for LAST
};

// What a signal reads of its node's value: a transient's value whole; of
// an AC sweep's complex value, V() and VR() the real part, VI() the
// imaginary, VM() the magnitude, VP() the phase in radians and VDB() the
// magnitude in decibels, as ngspice reads them.
enum class SignalPart { None, Whole, Real, Imaginary, Magnitude, Phase, Decibels };
// None when `signal` is no V(...), I(...), VR(...) ... form.
SignalPart signalPart(const std::string& signal);
// The signal without its part: "VDB(out)" -> "v(out)".
std::string signalNode(const std::string& signal);

struct Measurement {
    int line = 0;
    bool ac = false;                     // .meas ac: over the sweep's frequencies, else the transient's times
    std::string name;                    // lower case, as ngspice prints it
    enum class Kind { TrigTarg, When, FindWhen, FindAt, DerivAt, DerivWhen, Avg, Rms, Min, Max, Pp, Integ, MinAt,
                      MaxAt, Param } kind = Kind::When;
    std::string signal;                  // FIND, DERIV and the statistics: the signal they read
    MeasureCrossing trig, targ;          // TrigTarg: both; When, FindWhen, DerivWhen: targ
    double at = 0;                       // FindAt, DerivAt
    double from = 0, to = std::numeric_limits<double>::infinity();
    std::string expression;              // Param
    // The signals it reads, for the run to keep their traces.
    std::vector<std::string> signals() const;
};

// Reads the words after ".meas": "tran NAME ...". Values are SPICE
// numbers, or expressions in braces or quotes of `parameters`.
bool parseMeasurement(std::string_view text, const ParameterLookup& parameters, Measurement& out, std::string& error);

struct MeasureResult {
    bool found = false;
    std::string failure;                 // when not found: why, as ngspice says it
    double value = 0;
    std::vector<std::pair<std::string, double>> details;   // "targ", "trig", "at", "from", "to", "with"
};

// One measurement's outcome as the run keeps it for its outputs (the CSV
// of results, JUnit): the line, the name, and the value when it found one.
struct MeasureValue {
    int line = 0;
    std::string name;
    bool found = false;
    double value = 0;
    std::string point;                   // with .step: "step NAME=VALUE: "
};

// Evaluates a measurement on the run's traces, `earlier` holding the
// results of the measurements before it (for PARAM).
MeasureResult evaluateMeasurement(const Measurement& m, const std::function<const Trace*(const std::string&)>& traces,
                                  const std::map<std::string, double>& earlier);

// The result line as ngspice prints it: "tdel                =  6.935721e-06
// targ=  1.743572e-05 trig=  1.050000e-05".
std::string formatMeasurement(const Measurement& m, const MeasureResult& r);

}  // namespace velmo::testbench
