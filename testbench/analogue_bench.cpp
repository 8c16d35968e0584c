/*
 * Runs the event-driven kernel and the analogue solver as one simulation. Elements, parts, bridges
 * and senses are gathered first, then the probes, and the first analysis builds the solver and
 * sets up the parts. In a transient the kernel catches up with each solver timepoint, the probes
 * are recorded, the DACs pass net levels to the circuit, and the solver steps on, no further than
 * the kernel's next event; the ADCs drive nets as timepoints are accepted. The checks at the end
 * work from the recorded samples alone.
 */
#include "testbench/analogue_bench.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>

#include "program/value.h"
#include "testbench/analogue/element_card.h"
#include "testbench/bench_run.h"
#include "testbench/vcd_writer.h"

namespace velmo::testbench {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// A recorded value as written out: below a picovolt (or picoampere) it is
// the solver's rounding noise, which differs in its last bits between one
// maths library and another, and is written as 0.
double shown(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

}  // namespace

// Gives a time that picosecondsOf turns back into exactly `ps`. The plain product can round to
// just under the tick and truncate to the one before; the loops nudge it up, or down, by the
// smallest steps a double has. Without this the solver could land on an event's time and the
// kernel still be run to a picosecond short of it.
double secondsAt(Picoseconds ps) {
    double t = static_cast<double>(ps) * 1e-12;
    while (std::trunc(t / 1e-12) < static_cast<double>(ps)) t = std::nextafter(t, infinity);
    while (t > 0 && std::trunc(t / 1e-12) > static_cast<double>(ps)) t = std::nextafter(t, 0.0);
    return t;
}

// Truncates, so a time between two ticks belongs to the tick already reached: 2.7 ps is 2.
Picoseconds picosecondsOf(double seconds) { return static_cast<Picoseconds>(std::trunc(seconds / 1e-12)); }

// ---- the parts, the bridges ---------------------------------------------------

// A part's analogue side: the AnalogCircuit the model stamps through, and
// the device the solver calls. Each Device call is one ISPICEMODEL slot.
class AnalogueBench::PartSide final : public AnalogCircuit, public analogue::Device {
public:
    // Keeps a reference, so the BenchPart must outlive the bench.
    explicit PartSide(BenchPart& part) : part_(part) {}

    void setup() {
        trace([] { return std::string("setup"); });
        part_.analogueModel()->setup(&part_, this);
        // Each call into the model is followed by rethrowKept, so that what the shielded slots
        // kept back comes out once the library's own code has returned.
        ModelLibrary::rethrowKept();
    }
    // Has to come before setup, in which the model may already ask for elements: until then both
    // pointers are null.
    void useSolver(analogue::Stamps& solver) { solver_ = loading_ = &solver; }

    // Slots the library calls: shielded (see model_library.h). An element
    // that could not be had is a scratch cell, never a null pointer.
    double* rhsElement(int node) override {
        return ModelLibrary::shield(&scratch_, [&] { return loading_->rhs(node); });
    }
    double* matrixElement(int row, int column) override {
        return ModelLibrary::shield(&scratch_, [&] { return loading_->matrix(row, column); });
    }
    // Goes to solver_ even during a load, when loading_ may be a different system.
    void requestTimepoint(double time) override {
        ModelLibrary::shield([&] {
            trace([&] { return "timepoint request " + number(time); });
            solver_->requestTimepoint(time);
        });
    }

    void load(double time, double* solution, analogue::Stamps& stamps) override {
        trace([&] { return "load " + number(time); });
        // The model's element slots take no system as an argument, so the one being loaded is set
        // here for the length of the call, and the solver's own is put back after it.
        loading_ = &stamps;
        part_.analogueModel()->load(time, 0, solution, solution);
        ModelLibrary::rethrowKept();
        loading_ = solver_;
    }
    void acLoad(double omega, analogue::Stamps& stamps, double* realRhs, double* imagRhs) override {
        trace([&] { return "ac load " + number(omega); });
        loading_ = &stamps;
        part_.analogueModel()->acLoad(omega, realRhs, imagRhs);
        ModelLibrary::rethrowKept();
        loading_ = solver_;
    }
    void limitStep(double time, double& step) override {
        part_.analogueModel()->timestepLimit(time, &step);
        ModelLibrary::rethrowKept();
        trace([&] { return "timestep " + number(time) + " -> " + number(step); });
    }
    void accept(double time, double* solution) override {
        // What the part logs or drives now happens at this timepoint.
        part_.kernel().advanceTo(picosecondsOf(time));
        trace([&] { return "accept " + number(time); });
        part_.analogueModel()->accept(time, solution);
        ModelLibrary::rethrowKept();
    }

private:
    // The text is made only when tracing: loads come at every iteration.
    template <class Text>
    void trace(Text text) const {
        if (part_.observer().tracing) part_.observer().partTrace(part_, "analogue " + text());
    }
    BenchPart& part_;
    analogue::Stamps* solver_ = nullptr;    // timepoint requests outside loads go here
    analogue::Stamps* loading_ = nullptr;   // the system being loaded
    double scratch_ = 0;
};

// .dac: the net's level as a voltage behind ROUT on the node (its Norton
// equivalent). An undefined or floating net keeps the last voltage.
class AnalogueBench::Dac final : public analogue::Device {
public:
    // Starts at LOW, which is what the node sees until the net first has a defined level.
    Dac(const BridgeLine& line, int node, NetId net) : line_(line), node_(node), net_(net), volts_(line.low) {}

    // Reads the net; true when the voltage changed.
    bool update(const Kernel& kernel) {
        const Level level = kernel.level(net_);
        if (level != Level::Low && level != Level::High) return false;
        const double v = level == Level::High ? line_.high : line_.low;
        // An exact comparison is enough, since both values are copies of the line's HIGH or LOW.
        // The result decides whether the solver is told of a discontinuity.
        const bool changed = v != volts_;
        volts_ = v;
        return changed;
    }
    // Loads the voltage held since the last update, so the level cannot change between the
    // iterations of one timepoint. With HIGH 5 and ROUT 100 it adds 0.01 S and 0.05 A, which puts
    // an otherwise unloaded node at 5 V.
    void load(double, double*, analogue::Stamps& stamps) override {
        *stamps.matrix(node_, node_) += 1.0 / line_.rout;
        *stamps.rhs(node_) += volts_ / line_.rout;
    }
    // Nothing goes to the right-hand side: a held level does not vary with the sweep, and only its
    // output resistance counts.
    void acLoad(double, analogue::Stamps& stamps, double*, double*) override {
        *stamps.matrix(node_, node_) += 1.0 / line_.rout;
    }
    void limitStep(double, double&) override {}
    void accept(double, double*) override {}

private:
    BridgeLine line_;
    int node_;
    NetId net_;
    double volts_;
};

// .adc: the node's voltage as a strong level on the net, high above HIGH,
// low below LOW, unchanged between them. A crossing ends the solver's step
// within a picosecond after it.
class AnalogueBench::Adc final : public analogue::Device {
public:
    Adc(const BridgeLine& line, int node, Kernel& kernel, DriverId driver)
        : line_(line), node_(node), kernel_(kernel), driver_(driver) {}

    void load(double, double*, analogue::Stamps&) override {}
    void acLoad(double, analogue::Stamps&, double*, double*) override {}
    void limitStep(double, double&) override {}
    // Estimates when the voltage crosses the threshold that ends the present level, on a straight
    // line from the last accepted voltage. With HIGH 2 and a low level, going from 0 V to 4 V over
    // 8 ns gives w = 0.5 and a crossing 4 ns into the step. Infinity means that the step changes
    // no level.
    double eventTime(double from, double to, const double* solution) override {
        const double v = solution[node_];
        if (!started_ || levelFor(v) == level_) return infinity;
        const double threshold = level_ == Level::High ? line_.low : line_.high;
        // An unmoved voltage would make the division below 0 / 0.
        if (v == last_) return infinity;
        const double w = std::clamp((threshold - last_) / (v - last_), 0.0, 1.0);
        return from + (to - from) * w;
    }
    void accept(double time, double* solution) override {
        const double v = solution[node_];
        // At the first timepoint there is no earlier level to keep, so a voltage between the
        // thresholds counts as low.
        const Level level = started_ ? levelFor(v) : (v > line_.high ? Level::High : Level::Low);
        kernel_.advanceTo(picosecondsOf(time));
        // The first level is driven even when it is Low: level_ starts as Low, but the net has not
        // been driven yet. Later only changes are, so a steady input makes no events.
        if (!started_ || level != level_) kernel_.drive(driver_, Drive::strong(level), picosecondsOf(time));
        started_ = true;
        level_ = level;
        // The starting voltage for the next eventTime, so it must be set at each accepted
        // timepoint and not only when the level changes.
        last_ = v;
    }

private:
    Level levelFor(double v) const {
        // A voltage exactly on a threshold keeps the level. With LOW 1 and HIGH 2, 1.5 V reads low
        // on the way up and high on the way down.
        if (v > line_.high) return Level::High;
        if (v < line_.low) return Level::Low;
        return level_;
    }
    BridgeLine line_;
    int node_;
    Kernel& kernel_;
    DriverId driver_;
    bool started_ = false;
    Level level_ = Level::Low;
    double last_ = 0;
};

// ---- building ------------------------------------------------------------------------

AnalogueBench::AnalogueBench(Kernel& kernel) : kernel_(kernel) {}
AnalogueBench::~AnalogueBench() = default;

// Stops at the first bad card; the elements added before it stay in the circuit.
bool AnalogueBench::addElements(const BenchFile& bench, std::string& error) {
    for (const AnalogueLine& line : bench.analogue) {
        std::string why;
        if (!analogue::addElementCard(line.card, circuit_, why)) {
            error = lineError(bench.path, line.line, why);
            return false;
        }
    }
    return true;
}

void AnalogueBench::addPart(BenchPart& part) {
    parts_.push_back(std::make_unique<PartSide>(part));
}

// A DAC uses only the net and an ADC only the driver, so the other argument has no effect.
void AnalogueBench::addBridge(const BridgeLine& line, NetId net, DriverId driver) {
    const int n = circuit_.node(line.node);
    if (line.toAnalogue) dacs_.push_back(std::make_unique<Dac>(line, n, net));
    else adcs_.push_back(std::make_unique<Adc>(line, n, kernel_, driver));
}

void AnalogueBench::addSense(const std::string& name, int a, int b) {
    // The key is the folded name, as in probe's lookup; a second sense with the same folded name
    // replaces the first.
    senses_[analogue::foldName(name)] = {a, b};
}

// Returns the index shared by probes_ and values_, or -1 with the reason in `error`. A signal
// asked for twice gets the same index, so a column and a check can share one set of samples. New
// probes must be added before the first record, or their samples would no longer line up with
// times_.
int AnalogueBench::probe(const AnalogueSignal& signal, std::string& error) {
    for (size_t k = 0; k < probes_.size(); ++k)
        if (probes_[k].signal.text() == signal.text()) return static_cast<int>(k);
    AnalogueProbe p;
    p.signal = signal;
    const auto sense = senses_.find(analogue::foldName(signal.a));
    // A part's sense is looked up first and wins over a circuit element of the same name.
    if (signal.kind == 'I' && sense != senses_.end()) {
        p.sense = true;
        p.a = sense->second.first;
        p.b = sense->second.second;
    } else if (signal.kind == 'I') {
        p.source = circuit_.findElement(signal.a);
        if (p.source == nullptr || (p.source->kind != analogue::Element::Kind::VoltageSource &&
                                    p.source->kind != analogue::Element::Kind::Inductor &&
                                    p.source->kind != analogue::Element::Kind::CurrentSource &&
                                    p.source->kind != analogue::Element::Kind::Resistor)) {
            error = "no source, inductor, resistor or part SENSE (PART.NODE) named " + signal.a + " for " +
                    signal.text();
            return -1;
        }
    } else {
        p.a = circuit_.findNode(signal.a);
        // A signal with one node is measured against node 0, the ground.
        p.b = signal.b.empty() ? 0 : circuit_.findNode(signal.b);
        if (p.a < 0 || p.b < 0) {
            error = "no analogue node named " + (p.a < 0 ? signal.a : signal.b) + " for " + signal.text();
            return -1;
        }
    }
    probes_.push_back(p);
    values_.emplace_back();
    return static_cast<int>(probes_.size() - 1);
}

double AnalogueBench::probeValue(const AnalogueProbe& p) const {
    if (p.source != nullptr) return solver_->current(*p.source);
    const double v = solver_->voltage(p.a) - solver_->voltage(p.b);
    // A drop of 2 mV thus reads as 2 A.
    return p.sense ? v / 0.001 : v;   // the SENSE element's 1 mOhm
}

// An empty result is also what a circuit without nodes gives, so callers test `error`, which must
// be empty on entry.
std::vector<int> AnalogueBench::csvColumns(const BenchFile& bench, std::string& error) {
    std::vector<int> columns;
    if (bench.prints.empty()) {
        // Without print lines every node gets a column; node 0 is the reference and is left out.
        for (int n = 1; n <= circuit_.nodeCount(); ++n) {
            AnalogueSignal s;
            s.a = circuit_.nodeName(n);
            columns.push_back(probe(s, error));
        }
        return columns;
    }
    for (const PrintLine& print : bench.prints)
        for (const AnalogueSignal& s : print.signals) {
            const int k = probe(s, error);
            if (k < 0) {
                error = lineError(bench.path, print.line, error);
                return {};
            }
            columns.push_back(k);
        }
    return columns;
}

// The kernel settles the nets at time 0 before the DACs read them, so that the first solution
// starts from the levels the digital side gives at the start and not from LOW throughout.
bool AnalogueBench::startAtZero() {
    setupParts();
    if (kernel_.run(0) == RunEnd::Unsettled) return false;
    for (auto& dac : dacs_) dac->update(kernel_);
    return true;
}

void AnalogueBench::setupParts() {
    if (solver_) return;   // an earlier analysis of the same run did
    analogue::SolverOptions options;
    options.tick = 1e-12;   // the kernel's picosecond
    solver_ = std::make_unique<analogue::Solver>(circuit_, options);
    for (auto& part : parts_) {
        part->useSolver(solver_->stamps());
        circuit_.addDevice(part.get());
    }
    for (auto& dac : dacs_) circuit_.addDevice(dac.get());
    for (auto& adc : adcs_) circuit_.addDevice(adc.get());
    // Setup is a loop of its own, run when every part has its solver and all devices are in the
    // circuit.
    for (auto& part : parts_) part->setup();
}

// ---- running ---------------------------------------------------------------------------

void AnalogueBench::record(std::FILE* csv, VcdWriter* vcd, Picoseconds now) {
    times_.push_back(solver_->time());
    // Samples every probe, also those that only a check uses, and keeps the value unrounded; the
    // CSV below shows just the chosen columns.
    for (size_t k = 0; k < probes_.size(); ++k) values_[k].push_back(probeValue(probes_[k]));
    if (csv != nullptr) {
        std::fputs(number(solver_->time()).c_str(), csv);
        for (int k : columns_) std::fprintf(csv, ",%s", number(shown(values_[k].back())).c_str());
        std::fputc('\n', csv);
    }
    if (vcd != nullptr)
        for (int n = 1; n <= circuit_.nodeCount(); ++n)
            vcd->realChanged(vcdFirst_ + n - 1, shown(solver_->voltage(n)), now);
}

RunEnd AnalogueBench::runTransient(const BenchFile& bench, VcdWriter* vcd, std::FILE* csv, std::ostream& out) {
    std::string error;
    columns_ = csvColumns(bench, error);
    if (!error.empty()) {
        out << error << '\n';
        return RunEnd::Stopped;
    }
    if (csv != nullptr) {
        std::fputs("time", csv);
        for (int k : columns_) std::fprintf(csv, ",%s", probes_[k].signal.text().c_str());
        std::fputc('\n', csv);
    }
    if (!startAtZero()) return RunEnd::Unsettled;
    auto fail = [&](const std::string& why) {
        out << bench.path << ": error: the analogue solver gave up: " << why << '\n';
        return RunEnd::Stopped;
    };
    const double stop = secondsAt(bench.stop);
    // Without a step in the bench, a thousandth of the run is used: 1 us for a run of 1 ms.
    const double step = bench.step > 0 ? secondsAt(bench.step) : stop / 1000;
    if (!solver_->startTransient({step, stop, bench.maxStep > 0 ? secondsAt(bench.maxStep) : 0}, error))
        return fail(error);
    for (Picoseconds t : timepoints_)
        if (t > 0 && t < bench.stop) solver_->stamps().requestTimepoint(secondsAt(t));
    for (;;) {
        const Picoseconds now = picosecondsOf(solver_->time());
        // Brings the kernel up to the timepoint just solved. If it ends for a reason of its own,
        // the run ends with that result and this timepoint is not recorded.
        if (const RunEnd end = kernel_.run(now); end != RunEnd::Finished) return end;
        // Recorded before the DACs are updated, so the sample holds the voltages as solved, with
        // the levels that were in force.
        record(csv, vcd, now);
        bool changed = false;
        // update stands on the left of the || so that it runs for every DAC; the other way round,
        // the first change would keep the rest from reading their nets.
        for (auto& dac : dacs_) changed = dac->update(kernel_) || changed;
        if (changed) solver_->discontinuity();
        // Tested after the recording, so that the last timepoint is in the output too.
        if (solver_->finished()) break;
        // A TMAX of 1 ps, or a 4 ps PULSE, over a second would be 10^12
        // timepoints: the run stops at a number that takes seconds.
        if (solver_->stats().accepted >= kMaxTimepoints) {
            static_assert(kMaxTimepoints == 10000000, "the message names the limit");
            out << bench.path << ": error: the analogue run stops at " << formatTime(now)
                << ": it has taken 10,000,000 timepoints, the most a bench may; shorten .tran, or give TMAX or the "
                   "sources' periods more time\n";
            return RunEnd::Stopped;
        }
        if (solver_->stats().accepted % 4096 == 0) kernel_.reportProgress();
        const Picoseconds next = kernel_.nextEventTime();
        // The solver may not pass the next event, which could change a DAC's level. With an event
        // at 250 ps and a stop at 1000 ps, this step ends at 250 ps at the latest.
        const double limit = next < bench.stop ? secondsAt(next) : stop;
        if (!solver_->advance(limit, error)) return fail(error);
    }
    return RunEnd::Finished;
}

bool AnalogueBench::runOperatingPoint(const BenchFile& bench, std::FILE* csv, std::ostream& out) {
    std::string error;
    columns_ = csvColumns(bench, error);
    if (!error.empty()) {
        out << error << '\n';
        return false;
    }
    if (!startAtZero()) return false;
    if (!solver_->operatingPoint(error)) {
        out << bench.path << ": error: the analogue solver gave up: " << error << '\n';
        return false;
    }
    solver_->acceptOperatingPoint();
    for (int k : columns_) out << "op: " << probes_[k].signal.text() << " = " << formatNumber(probeValue(probes_[k])) << '\n';
    // Leaves a single sample, which AnalogueCheck::at returns for whatever time it is asked.
    record(csv, nullptr, 0);
    return true;
}

bool AnalogueBench::runAc(const BenchFile& bench, std::FILE* csv, std::ostream& out) {
    std::string error;
    columns_ = csvColumns(bench, error);
    // Such a current is read straight from the solution at the element's branch index. If
    // csvColumns failed, the list is empty and its error is not overwritten here.
    for (int k : columns_)
        if (probes_[k].source != nullptr && probes_[k].source->kind != analogue::Element::Kind::VoltageSource &&
            probes_[k].source->kind != analogue::Element::Kind::Inductor)
            error = bench.path + ": error: an AC sweep shows the current of voltage sources and inductors only";
    if (!error.empty()) {
        out << error << '\n';
        return false;
    }
    if (!startAtZero()) return false;
    std::vector<double> frequencies;
    // The cast requires the bench's spacing values to match those of SweepSpacing number for
    // number.
    analogue::sweepFrequencies(static_cast<analogue::SweepSpacing>(bench.ac.spacing), bench.ac.points, bench.ac.start,
                               bench.ac.stop, frequencies, error);
    if (csv != nullptr) {
        std::fputs("frequency", csv);
        for (int k : columns_)
            std::fprintf(csv, ",%s magnitude,%s phase", probes_[k].signal.text().c_str(),
                         probes_[k].signal.text().c_str());
        std::fputc('\n', csv);
    }
    size_t points = 0;
    const bool ran = solver_->acSweep(frequencies, [&](double f, const std::vector<std::complex<double>>& x) {
        // Counted before the CSV test, because the closing message gives the number even when no
        // file is written.
        ++points;
        if (csv == nullptr) return;
        std::fputs(number(f).c_str(), csv);
        for (int k : columns_) {
            const AnalogueProbe& p = probes_[k];
            // Node numbers index the solution directly, ground included as entry 0. A sense's
            // voltage is turned into a current as in probeValue.
            const std::complex<double> v =
                p.source != nullptr ? x[p.source->branch] : (x[p.a] - x[p.b]) / (p.sense ? 0.001 : 1.0);
            // The phase is in degrees: a value of 0 + 1i is written as 1,90.
            std::fprintf(csv, ",%s,%s", number(std::abs(v)).c_str(), number(std::arg(v) * 180 / std::numbers::pi).c_str());
        }
        std::fputc('\n', csv);
    }, error);
    if (!ran) {
        out << bench.path << ": error: the analogue solver gave up: " << error << '\n';
        return false;
    }
    out << "ac: " << points << " frequencies from " << formatNumber(frequencies.front()) << " Hz to "
        << formatNumber(frequencies.back()) << " Hz\n";
    return true;
}

// ---- checks ------------------------------------------------------------------------------

namespace {

class AnalogueCheck final : public BenchCheck {
public:
    // The line is copied but the bench is only referred to, so it must outlive the check, and
    // `probe` must be an index that this bench's probe returned.
    AnalogueCheck(const CheckLine& line, const AnalogueBench& bench, int probe)
        : check_(line), bench_(bench), probe_(probe) {
        this->line = line.line;
    }

    CheckVerdict verdict(Picoseconds reached) const override {
        const std::vector<double>& times = bench_.times();
        const std::vector<double>& values = bench_.values(probe_);
        const std::string signal = check_.signal.text();
        CheckVerdict v;
        switch (check_.kind) {
        case CheckLine::Kind::Analogue: {
            v.what = signal + " at " + formatTime(check_.at);
            // A negative tolerance stands for one not given. The absolute and relative parts add
            // up: a voltage expected at 5 V is allowed 0.001 + 0.001 * 5 = 0.006 V by default.
            const double tol = check_.tolerance >= 0 ? check_.tolerance : check_.signal.kind == 'I' ? 1e-6 : 1e-3;
            const double rel = check_.relativeTolerance >= 0 ? check_.relativeTolerance : 1e-3;
            const double allowed = tol + rel * std::fabs(check_.level);
            v.expected = formatNumber(check_.level) + " +- " + formatNumber(allowed);
            if (reached < check_.at || times.empty()) return notReached(v, reached);
            const double got = at(times, values, secondsAt(check_.at));
            v.actual = formatNumber(got);
            v.passed = std::fabs(got - check_.level) <= allowed;
            return v;
        }
        case CheckLine::Kind::Minimum:
        case CheckLine::Kind::Maximum: {
            const bool minimum = check_.kind == CheckLine::Kind::Minimum;
            // The window ends where the run did, and the text of the verdict shows that shortened
            // end.
            const Picoseconds to = std::min(check_.to, reached);
            v.what = std::string(minimum ? "min" : "max") + " of " + signal + " from " + formatTime(check_.from) +
                     " to " + formatTime(to);
            v.expected = std::string(minimum ? ">= " : "<= ") + formatNumber(check_.level);
            const double from = secondsAt(check_.from), until = secondsAt(to);
            double extreme = minimum ? infinity : -infinity, when = 0;
            for (size_t k = 0; k < times.size(); ++k) {
                if (times[k] < from || times[k] > until) continue;
                // The strict comparison keeps the earliest of equal extremes. Only recorded
                // samples count; nothing is interpolated at the window's ends.
                if (minimum ? values[k] < extreme : values[k] > extreme) {
                    extreme = values[k];
                    when = times[k];
                }
            }
            // Still infinite when no sample fell into the window.
            if (!std::isfinite(extreme)) return notReached(v, reached);
            v.actual = formatNumber(extreme) + " at " + formatTime(picosecondsOf(when));
            v.passed = minimum ? extreme >= check_.level : extreme <= check_.level;
            return v;
        }
        default: {
            const char* edge = check_.edge == CheckLine::Edge::Rising    ? " rising"
                               : check_.edge == CheckLine::Edge::Falling ? " falling"
                                                                         : "";
            v.what = signal + " crossing " + formatNumber(check_.level) + edge;
            v.expected = "at " + formatTime(check_.at) + " +- " + formatTime(check_.timeTolerance);
            const double from = secondsAt(check_.from);
            for (size_t k = 1; k < times.size(); ++k) {
                if (times[k] < from) continue;
                const double a = values[k - 1] - check_.level, b = values[k] - check_.level;
                // A sample exactly on the level completes the crossing. The next pair then starts
                // with a = 0, which is neither a rise nor a fall, so it is not counted twice.
                const bool rises = a < 0 && b >= 0, falls = a > 0 && b <= 0;
                if (!(check_.edge == CheckLine::Edge::Rising ? rises
                      : check_.edge == CheckLine::Edge::Falling ? falls
                                                                : rises || falls))
                    continue;
                // The signs of a and b make a - b nonzero. With a = -1 at 10 ns and b = 3 at 14
                // ns, the crossing is at 10 + 4 * 1/4 = 11 ns.
                const double t = times[k - 1] + (times[k] - times[k - 1]) * (a / (a - b));
                const Picoseconds ps = picosecondsOf(t);
                v.actual = "at " + formatTime(ps);
                // Subtracts the smaller from the larger, so the distance does not go below zero.
                // The first matching crossing decides the verdict, and later ones are not looked
                // at.
                const Picoseconds off = ps > check_.at ? ps - check_.at : check_.at - ps;
                v.passed = off <= check_.timeTolerance;
                return v;
            }
            v.actual = "no crossing up to " + formatTime(reached);
            return v;
        }
        }
    }

private:
    // Interpolates between the samples on either side of t: 2 V at 1 s and 6 V at 3 s give 4 V at
    // 2 s. Outside the recorded span the nearest end's value is returned. The lists must not be
    // empty, which verdict tests first.
    static double at(const std::vector<double>& times, const std::vector<double>& values, double t) {
        const auto after = std::lower_bound(times.begin(), times.end(), t);
        if (after == times.end()) return values.back();
        const size_t k = after - times.begin();
        if (times[k] == t || k == 0) return values[k];
        // lower_bound gives the first sample not before t, so the one before it is strictly
        // earlier and the divisor is positive even where times repeat.
        const double w = (t - times[k - 1]) / (times[k] - times[k - 1]);
        return values[k - 1] + (values[k] - values[k - 1]) * w;
    }
    static CheckVerdict notReached(CheckVerdict v, Picoseconds reached) {
        v.actual = "the run stopped at " + formatTime(reached);
        return v;
    }
    CheckLine check_;
    const AnalogueBench& bench_;
    int probe_;
};

}  // namespace

std::unique_ptr<BenchCheck> makeAnalogueCheck(const CheckLine& line, const AnalogueBench& bench, int probe) {
    return std::make_unique<AnalogueCheck>(line, bench, probe);
}

}  // namespace velmo::testbench
