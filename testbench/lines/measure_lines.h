// .meas and .measure lines of a bench: read with the bench, measured on the
// analogue run's waveforms, printed after the run as ngspice prints them.
// A measurement that finds nothing fails the bench, with ngspice's reason.
#pragma once

#include <functional>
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
class Kernel;

// .meas tran NAME ...: a MeasureLine of the bench.
bool readMeasure(BenchLine& line, BenchFile& bench);

// The measurements of one run: each signal they read recorded at every
// accepted timepoint, and nothing else.
class BenchMeasures {
public:
    // False, with `error` at the line, for a signal the circuit lacks.
    // V(name) of a digital net (`findNet` gives its id, or -1) reads its
    // level as volts: 0 and 1, or the LOW and HIGH of its .dac; x and z
    // keep the level before them. `analogue` is null on a bench without
    // an analogue half.
    bool attach(const BenchFile& bench, AnalogueBench* analogue, Kernel& kernel,
                const std::function<int(const std::string&)>& findNet, Diagnostic& error);
    // After the run: each result line on `out`, in the order of the lines;
    // a measurement that found nothing is a failed check in `problems`.
    // Every outcome, found or not, goes to `values` in the same order.
    int report(const BenchFile& bench, std::ostream& out, std::vector<Diagnostic>& problems,
               std::vector<MeasureValue>& values);
    // True when a .meas line is named `name` (any case).
    bool defines(const std::string& name) const;
    // After report(): the last result named `name`, when it found one.
    const double* result(const std::string& name) const;

    BenchMeasures();
    ~BenchMeasures();

private:
    struct Recorder;
    struct NetRecorder;
    struct AcRecorder;
    const Trace* trace(const std::string& signal) const;
    std::vector<std::unique_ptr<Recorder>> recorders_;
    std::vector<std::unique_ptr<NetRecorder>> netRecorders_;
    std::vector<std::unique_ptr<AcRecorder>> acRecorders_;
    std::vector<std::string> names_;            // of the .meas lines, lower case
    std::map<std::string, double> results_;     // lower-case name -> last result found
};

}  // namespace velmo::testbench
