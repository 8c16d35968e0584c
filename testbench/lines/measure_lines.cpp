/*
 * Records the signals that .meas lines name and evaluates the measurements once the run is over.
 * Placing the first such line makes one BenchMeasures, whose attach() hooks a recorder to each
 * signal before the run. During the run the recorders fill their traces, and report() then
 * evaluates the lines in order and stores the results. Checks ask defines() while being placed and
 * result() only after report().
 */
#include "testbench/lines/measure_lines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>

#include "testbench/bench_codes.h"
#include "testbench/circuit/analogue_bench.h"
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

// One signal's trace as the run makes it.
struct BenchMeasures::Recorder final : AnalogueObserver {
    std::string signal;   // as the measurements name it
    Trace trace;
    void sample(double seconds, double value) override {
        trace.time.push_back(seconds);
        trace.value.push_back(value);
    }
};

// A digital net's trace: a level change is a step, two points at one
// time, so that a crossing of any level between the two is at the change.
struct BenchMeasures::NetRecorder final : NetWatcher {
    std::string signal;
    double low = 0, high = 1;
    // The trace starts with a point at time 0, so that back() is valid at the first change. attach
    // puts the net's own low value in it.
    Trace trace{{0.0}, {0.0}};
    void netChanged(Kernel& kernel, NetId net, Level) override {
        const Level level = kernel.level(net);
        // At any other level the trace stays at the last known value.
        if (level != Level::Low && level != Level::High) return;
        const double value = level == Level::High ? high : low;
        if (value == trace.value.back()) return;
        const double seconds = static_cast<double>(kernel.now()) * 1e-12;
        // What the net is at time 0 is where it starts, not an edge.
        if (seconds > 0) {
            // A rise at 5ns from 0 to 1 adds (5e-9, 0) and then (5e-9, 1). Without the first point
            // the trace would slope up from the previous change.
            trace.time.push_back(seconds);
            trace.value.push_back(trace.value.back());
        } else {
            // The starting point is taken out here and put back with the new value below, so time
            // 0 keeps a single point.
            trace.time.pop_back();
            trace.value.pop_back();
        }
        trace.time.push_back(seconds);
        trace.value.push_back(value);
    }
};

// One part of a node's AC value at each frequency, as ngspice reads it.
struct BenchMeasures::AcRecorder final : AcObserver {
    std::string signal;   // "ac:" and the signal as the measurements name it
    SignalPart part = SignalPart::Whole;
    Trace trace;
    // The frequency goes in the trace's time, so an AC trace is evaluated like one of the
    // transient.
    void sample(double hertz, std::complex<double> v) override {
        double value = 0;
        switch (part) {
        case SignalPart::None:
        case SignalPart::Whole:
        case SignalPart::Real: value = v.real(); break;
        case SignalPart::Imaginary: value = v.imag(); break;
        case SignalPart::Magnitude: value = std::abs(v); break;
        case SignalPart::Phase: value = std::arg(v); break;
        // A magnitude of 0.1 gives -20, and one of 0 gives minus infinity.
        case SignalPart::Decibels: value = 20 * std::log10(std::abs(v)); break;
        }
        trace.time.push_back(hertz);
        trace.value.push_back(value);
    }
};

// Defined here and not in the header because the recorders are complete types only in this file,
// and destroying the pointers to them needs that.
BenchMeasures::BenchMeasures() = default;
BenchMeasures::~BenchMeasures() = default;

namespace {

// "V(out)", "v(a,b)", "I(V1)" as the bench's analogue signal.
bool signalOf(const std::string& text, AnalogueSignal& signal) {
    // The shortest signal is four characters, such as V(a).
    if (text.size() < 4 || text[1] != '(' || text.back() != ')') return false;
    signal.kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const std::string inside = text.substr(2, text.size() - 3);
    const size_t comma = inside.find(',');
    // With no comma, substr runs to the end and the whole inside is the first node. V(a,b) gives a
    // and b.
    signal.a = inside.substr(0, comma);
    signal.b = comma == std::string::npos ? "" : inside.substr(comma + 1);
    // A current takes one source name, so I(a,b) is refused.
    return !signal.a.empty() && (signal.kind == 'V' || (signal.kind == 'I' && signal.b.empty()));
}

}  // namespace

// The measurement is parsed from the line's text as written and not word by word, so the words are
// taken off the line only at the end. The callback gives it the values of the bench's parameters
// and reports an unknown name by returning false.
bool readMeasure(BenchLine& line, BenchFile& bench) {
    MeasureLine m;
    m.line = line.lineNumber();
    std::string error;
    const std::map<std::string, double>& parameters = bench.parameters;
    if (!parseMeasurement(line.writtenRest(), [&](const std::string& name, double& value) {
            const auto found = parameters.find(name);
            if (found == parameters.end()) return false;
            value = found->second;
            return true;
        }, m.measurement, error))
        return line.fail(error);
    keep(line, bench, std::move(m));
    line.takeRest();
    return true;
}

// Only the name asked for is put in lower case; the stored ones are compared as the parser left
// them. The names are known from attach on, before there is any result.
bool BenchMeasures::defines(const std::string& name) const {
    return std::find(names_.begin(), names_.end(), lower(name)) != names_.end();
}

// Null means that report has not run yet or that the measurement failed. The pointer is into the
// map, so it is valid only as long as this object.
const double* BenchMeasures::result(const std::string& name) const {
    const auto found = results_.find(lower(name));
    return found == results_.end() ? nullptr : &found->second;
}

// Every signal gets one recorder, however many measurements name it. Fails at the first signal
// that cannot be observed, with the error placed at its .meas line.
bool BenchMeasures::attach(const BenchFile& bench, AnalogueBench* analogue, Kernel& kernel,
                           const std::function<int(const std::string&)>& findNet, Diagnostic& error) {
    for (const MeasureLine& m : bench.all<MeasureLine>()) {
        names_.push_back(m.measurement.name);
        for (const std::string& signalName : m.measurement.signals()) {
            // The prefix keeps the AC trace of V(out) apart from its transient trace, since both
            // are found by name.
            const std::string name = m.measurement.ac ? "ac:" + signalName : signalName;
            if (trace(name) != nullptr) continue;
            AnalogueSignal signal;
            const bool written = signalOf(signalNode(signalName), signal);
            std::string why = signalName + " is not a signal: V(node), V(node,node), V(net) or I(source)";
            // A net is recorded digitally only if no analogue node has its name; where both exist,
            // the analogue voltage is measured. AC measurements never use a digital net.
            const bool digital = !m.measurement.ac && written && signal.kind == 'V' && signal.b.empty() && findNet(signal.a) >= 0 &&
                                 (analogue == nullptr || analogue->circuit().findNode(signal.a) < 0);
            if (digital) {
                auto r = std::make_unique<NetRecorder>();
                r->signal = name;
                // A net bridged to the analogue side is traced at the bridge's voltages, so a
                // bridge from 0 to 3.3 makes a crossing of 1.65 meaningful. If several match, the
                // last one counts; with none the levels are 0 and 1.
                for (const BridgeLine& b : bench.all<BridgeLine>())
                    if (b.toAnalogue && sameName(b.net, signal.a)) {
                        r->low = b.low;
                        r->high = b.high;
                    }
                r->trace.value = {r->low};
                // The kernel gets a plain pointer while netRecorders_ owns the recorder; moving
                // the unique_ptr below does not change its address.
                kernel.watch(findNet(signal.a), r.get());
                netRecorders_.push_back(std::move(r));
                continue;
            }
            if (written && analogue == nullptr) why = "no net named " + signal.a + " for " + signal.text();
            // A badly written signal or a bench with no analogue part gives -1 without a probe, so
            // the code after the test can use analogue freely.
            const int probe = written && analogue != nullptr ? analogue->probe(signal, why) : -1;
            if (probe < 0) {
                error = Diagnostic{};
                bench.placeAt(error, m.line);
                error.code = bench_code::kBadCheck;
                error.text = ".meas " + m.measurement.name + ": " + why;
                return false;
            }
            if (m.measurement.ac) {
                auto r = std::make_unique<AcRecorder>();
                r->signal = name;
                r->part = signalPart(signalName);
                analogue->observeAc(probe, *r);
                acRecorders_.push_back(std::move(r));
                continue;
            }
            auto r = std::make_unique<Recorder>();
            r->signal = name;
            analogue->observe(probe, *r);
            recorders_.push_back(std::move(r));
        }
    }
    return true;
}

// Transient names and those with "ac:" cannot match each other, so the order of the three searches
// does not matter. Null means the signal is not recorded yet.
const Trace* BenchMeasures::trace(const std::string& signal) const {
    for (const auto& recorder : recorders_)
        if (recorder->signal == signal) return &recorder->trace;
    for (const auto& recorder : netRecorders_)
        if (recorder->signal == signal) return &recorder->trace;
    for (const auto& recorder : acRecorders_)
        if (recorder->signal == signal) return &recorder->trace;
    return nullptr;
}

// To be called after the run, when the traces are full. Each measurement adds an entry to values,
// found or not; only a failed one adds a problem, and the number of those is returned.
int BenchMeasures::report(const BenchFile& bench, std::ostream& out, std::vector<Diagnostic>& problems,
                          std::vector<MeasureValue>& values) {
    std::map<std::string, double>& results = results_;
    int failed = 0;
    // A digital net holds its last level to the end of the run.
    const double end = static_cast<double>(bench.stop) * 1e-12;
    // Without this last point, a net that last changed at 2us in a 10us run would have a trace
    // ending at 2us. A net already at the end gets none, so nothing is added twice.
    for (const auto& recorder : netRecorders_)
        if (recorder->trace.time.back() < end) {
            recorder->trace.time.push_back(end);
            recorder->trace.value.push_back(recorder->trace.value.back());
        }
    // A PARAM expression reads the bench's parameters and the results
    // before it, a result hiding a parameter of its name.
    std::map<std::string, double> known = bench.parameters;
    for (const MeasureLine& m : bench.all<MeasureLine>()) {
        const MeasureResult r = evaluateMeasurement(
            m.measurement, [&](const std::string& name) { return trace(m.measurement.ac ? "ac:" + name : name); },
            known);
        values.push_back({bench.placeOf(m.line).line, m.measurement.name, r.found, r.value, {}});
        if (r.found) {
            out << formatMeasurement(m.measurement, r) << '\n';
            // The result is stored twice: results_ serves the checks, known the later PARAM
            // expressions.
            results[m.measurement.name] = r.value;
            known[m.measurement.name] = r.value;
            continue;
        }
        Diagnostic d;
        bench.placeAt(d, m.line);
        d.code = bench_code::kCheckFailed;
        d.text = ".meas " + m.measurement.name + ": " + r.failure;
        problems.push_back(std::move(d));
        ++failed;
    }
    return failed;
}

namespace {

// The measurements are attached together, with the first .meas line.
bool placeMeasures(const ParsedLine&, Placement& circuit) {
    // Later .meas lines find the measures made and have nothing left to do. The first one checks
    // every line for its sweep before it attaches any, so a missing .ac or .tran is reported at
    // the line that needs it.
    BenchCircuit& c = circuit.circuit();
    if (c.measures) return true;
    for (const ParsedLine& l : circuit.bench().lines) {
        // Given a pointer, any_cast returns null for a record of another type instead of throwing,
        // which is how the other lines are skipped.
        const auto* m = std::any_cast<MeasureLine>(&l.record);
        if (m == nullptr) continue;
        if (m->measurement.ac && circuit.bench().ac.line == 0)
            return circuit.fail(l.line, ".meas ac measures the AC sweep; the bench has no .ac", bench_code::kBadCheck);
        if (!m->measurement.ac && circuit.bench().tranLine == 0)
            return circuit.fail(l.line, ".meas tran measures the transient; the bench has no .tran",
                                bench_code::kBadCheck);
    }
    c.measures = std::make_unique<BenchMeasures>();
    return c.measures->attach(circuit.bench(), c.analogue.get(), c.kernel,
                              [&circuit](const std::string& name) { return circuit.knownNet(name); }, circuit.error());
}

}  // namespace

const LineKind measLine = {
    ".meas", ".meas TRAN|AC NAME TRIG ... TARG ... / WHEN ... / FIND ... / AVG|RMS|MIN|MAX|PP|INTEG SIGNAL / PARAM='...'",
    "A measurement of the transient or the AC sweep, printed after the run as ngspice prints it.", readMeasure,
    PlaceStage::Measures, placeMeasures};
const LineKind measureLine = {".measure", ".measure TRAN|AC NAME ...", "The same as .meas.", readMeasure,
    PlaceStage::Measures, placeMeasures};

}  // namespace velmo::testbench
