// .meas and .measure lines of a bench: read with the bench, measured on the
// analogue run's waveforms, printed after the run as ngspice prints them.
// A measurement that finds nothing fails the bench, with ngspice's reason.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testbench/file/bench_line.h"
#include "testbench/report/checks.h"
#include "testbench/measure/measurement.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

class AnalogueBench;

// .meas tran NAME ...: a MeasureLine of the bench.
bool readMeasure(BenchLine& line, BenchFile& bench);
// The rest of ".check meas NAME MIN=V MAX=V" or "NAME=V [TOL=V]" into `check`.
bool readMeasureCheck(BenchLine& line, CheckLine& check);

// The measurements of one run: each signal they read recorded at every
// accepted timepoint, and nothing else.
class BenchMeasures {
public:
    // False, with `error` at the line, for a signal the circuit lacks.
    bool attach(const BenchFile& bench, AnalogueBench& analogue, Diagnostic& error);
    // After the run: each result line on `out`, in the order of the lines;
    // a measurement that found nothing is a failed check in `problems`.
    int report(const BenchFile& bench, std::ostream& out, std::vector<Diagnostic>& problems);
    // True when a .meas line is named `name` (any case).
    bool defines(const std::string& name) const;
    // After report(): the last result named `name`, when it found one.
    const double* result(const std::string& name) const;

    BenchMeasures();
    ~BenchMeasures();

private:
    struct Recorder;
    std::vector<std::unique_ptr<Recorder>> recorders_;
    std::vector<std::string> names_;            // of the .meas lines, lower case
    std::map<std::string, double> results_;     // lower-case name -> last result found
};

// .check meas: the measurement's result within the bounds.
std::unique_ptr<BenchCheck> makeMeasureCheck(const CheckLine& line, const BenchMeasures& measures);

}  // namespace velmo::testbench
