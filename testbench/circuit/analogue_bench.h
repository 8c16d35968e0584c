// The bench's analogue half: the circuit of the bench's element lines and
// .model lines, the parts' NODE pins on it (each part's ISPICEMODEL side, played
// through an AnalogCircuit of the bench's), the .dac and .adc bridges to
// the digital nets, and the run that interleaves the solver's timepoints
// with the kernel's events.
//
// The mixed run, one step at a time:
//   1. the kernel runs every instant up to the solver's time;
//   2. the solver steps, landing exactly on the kernel's next event (a
//      digital change ends a step there) and on its own breakpoints; the
//      parts' timestep slots may shorten the step, their load slots are
//      called at every Newton iteration, and an .adc ends the step where
//      its threshold is crossed;
//   3. at the accepted timepoint the parts' accept slots run (their
//      digital outputs go to the kernel at that time), the .adc bridges
//      drive their nets, and the recorded signals take their values;
//   4. the kernel runs that instant; a .dac whose net changed drives its
//      node with the new level from then on, and the solver restarts its
//      integration there as after a breakpoint.
// Times: the solver's are seconds, the kernel's picoseconds; a timepoint
// at t seconds is the picosecond trunc(t / 1e-12), as the model counts it.
#pragma once

#include "velmo/diagnostic.h"

#include <complex>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/solver.h"
#include "testbench/file/bench_file.h"
#include "testbench/circuit/bench_part.h"
#include "testbench/report/checks.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class VcdWriter;

// A signal of the circuit, read at accepted timepoints for the CSV and
// the checks.
struct AnalogueProbe {
    AnalogueSignal signal;
    int a = 0, b = 0;                              // V: nodes
    const analogue::Element* source = nullptr;     // I: the source or inductor
    bool sense = false;                            // I of a SENSE: (V(a) - V(b)) / 1 mOhm
};

// Told the value of one signal at every accepted timepoint (and at the
// operating point of an .op), in time order.
class AnalogueObserver {
public:
    virtual void sample(double seconds, double value) = 0;

protected:
    ~AnalogueObserver() = default;
};

// Told the complex value of one signal at each frequency of an AC sweep.
class AcObserver {
public:
    virtual void sample(double hertz, std::complex<double> value) = 0;

protected:
    ~AcObserver() = default;
};

class AnalogueBench {
public:
    // A transient stops with a message after this many timepoints.
    static constexpr int64_t kMaxTimepoints = 10000000;

    explicit AnalogueBench(Kernel& kernel);
    ~AnalogueBench();

    analogue::Circuit& circuit() { return circuit_; }
    // Once every element is placed: adds the .model lines, binds each
    // element to what it names, and takes the .ic and .options lines;
    // false with the line's error.
    bool setUp(const BenchFile& bench, Diagnostic& error);
    // A node for a part's NODE pin.
    int node(const std::string& name) { return circuit_.node(name); }
    // `part` has analogue pins; its analogue setup is called when the run starts.
    void addPart(BenchPart& part);
    void addBridge(const BridgeLine& line, NetId net, DriverId driver);
    // A part's SENSE element (its 1 mOhm from node a to b), as I(name).
    void addSense(const std::string& name, int a, int b);
    // The probe of a signal, added once; -1 and a message for a node or
    // source the circuit does not have.
    int probe(const AnalogueSignal& signal, std::string& error);
    // `observer` hears the probe's values as the run makes them; it must
    // outlive the run.
    void observe(int probe, AnalogueObserver& observer);
    // The same for the AC sweep's values.
    void observeAc(int probe, AcObserver& observer) { acObservers_.push_back({probe, &observer}); }
    // A time the transient must have a timepoint at (a check's time).
    void needTimepoint(Picoseconds at) { timepoints_.push_back(at); }
    // The nodes shown as real variables in a VCD, from its signal `first` on.
    void showInVcd(size_t first) { vcdFirst_ = first; }

    // The transient of `bench` to its stop time, with the kernel. Messages
    // (the solver giving up) go to `out` as "FILE: error: ...".
    RunEnd runTransient(const BenchFile& bench, VcdWriter* vcd, std::FILE* csv, std::ostream& out);
    // .op and .ac: the operating point, or the sweep, printed (or written
    // to `csv`); false when the solver gave up.
    bool runOperatingPoint(const BenchFile& bench, std::FILE* csv, std::ostream& out);
    bool runAc(const BenchFile& bench, std::FILE* csv, std::ostream& out);

    const analogue::SolverStats* stats() const { return solver_ ? &solver_->stats() : nullptr; }

private:
    class PartSide;
    class Dac;
    class Adc;
    void setupParts();
    // The parts' setup, then the digital instant 0, so that the operating
    // point sees the levels the .dac bridges are given then. False when
    // that instant does not settle.
    bool startAtZero();
    // The header of a CSV of timepoints: time, then the columns' signals.
    void writeCsvHeader(std::FILE* csv) const;
    void record(std::FILE* csv, VcdWriter* vcd, Picoseconds now);
    double probeValue(const AnalogueProbe& p) const;
    // The probes of the .print lines, or with none of every node when
    // `everyNode`; empty with `error` for a signal the circuit lacks.
    std::vector<int> csvColumns(const BenchFile& bench, bool everyNode, std::string& error);

    Kernel& kernel_;
    analogue::Circuit circuit_;
    std::unique_ptr<analogue::Solver> solver_;
    std::vector<std::unique_ptr<PartSide>> parts_;
    std::vector<std::unique_ptr<Dac>> dacs_;
    std::vector<std::unique_ptr<Adc>> adcs_;
    std::vector<AnalogueProbe> probes_;
    std::unordered_map<std::string, int> probeOf_;        // signal text -> probe
    std::map<std::string, std::pair<int, int>> senses_;   // lower-case PART.A -> nodes
    std::vector<Picoseconds> timepoints_;
    std::vector<analogue::InitialCondition> initial_;   // .ic, by node
    analogue::SolverOptions options_;                  // with .options
    std::vector<int> columns_;        // --csv columns (probes)
    size_t vcdFirst_ = 0;
    struct Observer {
        int probe;
        AnalogueObserver* observer;
    };
    std::vector<Observer> observers_;
    struct AcWatch {
        int probe;
        AcObserver* observer;
    };
    std::vector<AcWatch> acObservers_;
};

// The seconds of a picosecond time that the model reads back as that
// picosecond (trunc(t / 1e-12)).
double secondsAt(Picoseconds ps);
Picoseconds picosecondsOf(double seconds);

// Where the AC sweep of a bench that also has a transient is written,
// beside the --csv file: "out.csv" -> "out.ac.csv".
std::string acCsvPathBeside(const std::string& csvPath);

}  // namespace velmo::testbench
