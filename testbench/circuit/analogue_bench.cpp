#include "testbench/circuit/analogue_bench.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <cstdio>
#include <limits>
#include <numbers>
#include <type_traits>

#include "testbench/analogue/element_card.h"
#include "testbench/bench_codes.h"
#include "testbench/report/output_paths.h"
#include "testbench/report/time_text.h"
#include "testbench/report/vcd_writer.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

namespace {

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// A recorded value as written out: below a picovolt (or picoampere) it is
// the solver's rounding noise, which differs in its last bits between one
// maths library and another, and is written as 0.
double shown(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

}  // namespace

double secondsAt(Picoseconds ps) {
    double t = static_cast<double>(ps) * 1e-12;
    while (std::trunc(t / 1e-12) < static_cast<double>(ps)) t = std::nextafter(t, infinity);
    while (t > 0 && std::trunc(t / 1e-12) > static_cast<double>(ps)) t = std::nextafter(t, 0.0);
    return t;
}

Picoseconds picosecondsOf(double seconds) { return static_cast<Picoseconds>(std::trunc(seconds / 1e-12)); }

std::string acCsvPathBeside(const std::string& csvPath) { return pathBeside(csvPath, "ac", ".csv"); }

// ---- the parts, the bridges ---------------------------------------------------

// A part's analogue side: the AnalogCircuit the model stamps through, and
// the device the solver calls. Each Device call is one ISPICEMODEL slot.
class AnalogueBench::PartSide final : public AnalogCircuit, public analogue::Device {
public:
    explicit PartSide(BenchPart& part) : part_(part) {}

    void setup() {
        trace([] { return std::string("setup"); });
        part_.analogueModel()->setup(&part_, this);
        ModelLibrary::rethrowKept();
    }
    void useSolver(analogue::Stamps& solver) { solver_ = loading_ = &solver; }

    // Slots the library calls: shielded (see model_library.h). An element
    // that could not be had is a scratch cell, never a null pointer.
    double* rhsElement(int node) override {
        return ModelLibrary::shield(&scratch_, [&] { return cell(loading_->rhs(node)); });
    }
    double* matrixElement(int row, int column) override {
        return ModelLibrary::shield(&scratch_, [&] { return cell(loading_->matrix(row, column)); });
    }
    void requestTimepoint(double time) override {
        ModelLibrary::shield([&] {
            trace([&] { return "timepoint request " + number(time); });
            solver_->requestTimepoint(time);
        });
    }

    void load(double time, double* solution, analogue::Stamps& stamps) override {
        trace([&] { return "load " + number(time); });
        loadInto(time, solution, stamps);
        for (size_t k = 0; k < used_; ++k) *cells_[k].target += cells_[k].value;
    }
    void acLoad(double omega, analogue::Stamps& stamps, double* realRhs, double* imagRhs) override {
        trace([&] { return "ac load " + number(omega); });
        loading_ = &stamps;
        recording_ = false;   // complex cells, handed over as they are
        part_.analogueModel()->acLoad(omega, realRhs, imagRhs);
        recording_ = true;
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
        accepted_.assign(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(used_));
        acceptedAt_ = time;
        acceptedSolution_ = solution;
        callsAtAccept_ = part_.digitalCalls();
    }

    // True when a digital event since the last accepted timepoint changed
    // what the part stamps there: its output stepped, which the solver
    // must not integrate across. The part is loaded once more at that
    // timepoint (recorded, not stamped) and compared with its last load.
    // A difference within reltol is the iterate's, for outputs that follow
    // live inputs; a step that small would cost the integration nothing.
    bool steppedOnDigitalEvent() {
        if (part_.digitalCalls() == callsAtAccept_ || acceptedSolution_ == nullptr) return false;
        callsAtAccept_ = part_.digitalCalls();
        trace([&] { return "load " + number(acceptedAt_); });
        loadInto(acceptedAt_, acceptedSolution_, *solver_);
        if (used_ != accepted_.size()) return true;
        for (size_t k = 0; k < used_; ++k) {
            const Cell &now = cells_[k], &before = accepted_[k];
            if (now.target != before.target ||
                std::fabs(now.value - before.value) > 1e-3 * std::max(std::fabs(now.value), std::fabs(before.value)))
                return true;
        }
        return false;
    }

private:
    // A cell the part stamped in its load, in the order it asked for them:
    // the system's cell, and what the part added to it.
    struct Cell {
        double* target;
        double value;
    };
    // The part stamps into cells of its own, so that what it stamped can
    // be compared; a deque, so that no cell moves while the part holds it.
    double* cell(double* target) {
        if (!recording_) return target;
        if (used_ == cells_.size()) cells_.push_back({});
        cells_[used_] = {target, 0.0};
        return &cells_[used_++].value;
    }
    void loadInto(double time, double* solution, analogue::Stamps& stamps) {
        loading_ = &stamps;
        used_ = 0;
        part_.analogueModel()->load(time, 0, solution, solution);
        loading_ = solver_;
        ModelLibrary::rethrowKept();
    }

    // The text is made only when tracing: loads come at every iteration.
    template <class Text>
    void trace(Text text) const {
        if (part_.observer().tracing) part_.observer().partTrace(part_, "analogue " + text());
    }
    BenchPart& part_;
    analogue::Stamps* solver_ = nullptr;    // timepoint requests outside loads go here
    analogue::Stamps* loading_ = nullptr;   // the system being loaded
    bool recording_ = true;
    std::deque<Cell> cells_;                // of the last load: used_ of them
    size_t used_ = 0;
    std::vector<Cell> accepted_;            // the cells of the load accepted last
    double acceptedAt_ = 0;
    double* acceptedSolution_ = nullptr;    // the solver's, valid until its next step
    uint64_t callsAtAccept_ = 0;
    double scratch_ = 0;
};

// .dac: the net's level as a voltage behind ROUT on the node (its Norton
// equivalent). An undefined or floating net keeps the last voltage.
class AnalogueBench::Dac final : public analogue::Device {
public:
    Dac(const BridgeLine& line, int node, NetId net) : line_(line), node_(node), net_(net), volts_(line.low) {}

    // Reads the net; true when the voltage changed.
    bool update(const Kernel& kernel) {
        const Level level = kernel.level(net_);
        if (level != Level::Low && level != Level::High) return false;
        const double v = level == Level::High ? line_.high : line_.low;
        const bool changed = v != volts_;
        volts_ = v;
        return changed;
    }
    void load(double, double*, analogue::Stamps& stamps) override {
        *stamps.matrix(node_, node_) += 1.0 / line_.rout;
        *stamps.rhs(node_) += volts_ / line_.rout;
    }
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
    double eventTime(double from, double to, const double* solution) override {
        const double v = solution[node_];
        if (!started_ || levelFor(v) == level_) return infinity;
        const double threshold = level_ == Level::High ? line_.low : line_.high;
        if (v == last_) return infinity;
        const double w = std::clamp((threshold - last_) / (v - last_), 0.0, 1.0);
        return from + (to - from) * w;
    }
    void accept(double time, double* solution) override {
        const double v = solution[node_];
        const Level level = started_ ? levelFor(v) : (v > line_.high ? Level::High : Level::Low);
        kernel_.advanceTo(picosecondsOf(time));
        if (!started_ || level != level_) kernel_.drive(driver_, Drive::strong(level), picosecondsOf(time));
        started_ = true;
        level_ = level;
        last_ = v;
    }

private:
    Level levelFor(double v) const {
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

bool AnalogueBench::setUp(const BenchFile& bench, Diagnostic& error) {
    auto fail = [&](int line, const std::string& why) {
        error = Diagnostic{};
        bench.placeAt(error, line);
        error.text = why;
        error.code = bench_code::kBadElement;
        return false;
    };
    std::string why;
    for (const ModelLine& line : bench.all<ModelLine>()) {
        analogue::ModelCard card;
        if (!analogue::readModelCard(line.card, card, why) || !circuit_.addModel(std::move(card), why))
            return fail(line.line, why);
    }
    // What a card names (its model, its controlling source) may come after it.
    for (const AnalogueLine& line : bench.all<AnalogueLine>()) {
        analogue::Element* element = circuit_.findElement(line.name);
        if (element != nullptr && !element->bind(circuit_, why)) return fail(line.line, why);
    }
    initial_.clear();
    for (const InitialConditionLine& ic : bench.all<InitialConditionLine>()) {
        const int node = circuit_.findNode(ic.node);
        if (node <= 0) return fail(ic.line, ".ic: no analogue node named " + ic.node);
        initial_.push_back({node, ic.volts});
    }
    // Each .options line in turn; a later value wins.
    const auto given = [](double value, auto& target) {
        if (!std::isnan(value)) target = static_cast<std::remove_reference_t<decltype(target)>>(value);
    };
    for (const OptionsLine& o : bench.all<OptionsLine>()) {
        given(o.reltol, options_.reltol);
        given(o.abstol, options_.abstol);
        given(o.vntol, options_.vntol);
        given(o.gmin, options_.gmin);
        given(o.itl1, options_.dcIterations);
        given(o.itl4, options_.stepIterations);
    }
    return true;
}

void AnalogueBench::addPart(BenchPart& part) {
    parts_.push_back(std::make_unique<PartSide>(part));
}

void AnalogueBench::addBridge(const BridgeLine& line, NetId net, DriverId driver) {
    const int n = circuit_.node(line.node);
    if (line.toAnalogue) dacs_.push_back(std::make_unique<Dac>(line, n, net));
    else adcs_.push_back(std::make_unique<Adc>(line, n, kernel_, driver));
}

void AnalogueBench::addSense(const std::string& name, int a, int b) {
    senses_[analogue::foldName(name)] = {a, b};
}

int AnalogueBench::probe(const AnalogueSignal& signal, std::string& error) {
    const std::string text = signal.text();
    if (const auto found = probeOf_.find(text); found != probeOf_.end()) return found->second;
    AnalogueProbe p;
    p.signal = signal;
    const auto sense = senses_.find(analogue::foldName(signal.a));
    if (signal.kind == 'I' && sense != senses_.end()) {
        p.sense = true;
        p.a = sense->second.first;
        p.b = sense->second.second;
    } else if (signal.kind == 'I') {
        p.source = circuit_.findElement(signal.a);
        if (p.source == nullptr || !p.source->readsCurrent()) {
            error = "no source, inductor, resistor or part SENSE (PART.NODE) named " + signal.a + " for " +
                    signal.text();
            return -1;
        }
    } else {
        p.a = circuit_.findNode(signal.a);
        p.b = signal.b.empty() ? 0 : circuit_.findNode(signal.b);
        if (p.a < 0 || p.b < 0) {
            error = "no analogue node named " + (p.a < 0 ? signal.a : signal.b) + " for " + signal.text();
            return -1;
        }
    }
    probes_.push_back(p);
    probeOf_.emplace(text, static_cast<int>(probes_.size() - 1));
    return static_cast<int>(probes_.size() - 1);
}

double AnalogueBench::probeValue(const AnalogueProbe& p) const {
    if (p.source != nullptr) return solver_->current(*p.source);
    const double v = solver_->voltage(p.a) - solver_->voltage(p.b);
    return p.sense ? v / 0.001 : v;   // the SENSE element's 1 mOhm
}

void AnalogueBench::observe(int probe, AnalogueObserver& observer) { observers_.push_back({probe, &observer}); }

std::vector<int> AnalogueBench::csvColumns(const BenchFile& bench, bool everyNode, std::string& error) {
    std::vector<int> columns;
    if (!bench.has<PrintLine>()) {
        if (!everyNode) return columns;
        for (int n = 1; n <= circuit_.nodeCount(); ++n) {
            AnalogueSignal s;
            s.a = circuit_.nodeName(n);
            columns.push_back(probe(s, error));
        }
        return columns;
    }
    for (const PrintLine& print : bench.all<PrintLine>())
        for (const AnalogueSignal& s : print.signals) {
            const int k = probe(s, error);
            if (k < 0) {
                const LinePlace at = bench.placeOf(print.line);
                error = lineError(at.file, at.line, error);
                return {};
            }
            columns.push_back(k);
        }
    return columns;
}

bool AnalogueBench::startAtZero() {
    setupParts();
    // The samples at 0 wait for the nets the operating point drives.
    if (kernel_.run(0, false) == RunEnd::Unsettled) return false;
    for (auto& dac : dacs_) dac->update(kernel_);
    return true;
}

void AnalogueBench::setupParts() {
    if (solver_) return;   // an earlier analysis of the same run did
    analogue::SolverOptions options = options_;
    options.tick = 1e-12;   // the kernel's picosecond
    solver_ = std::make_unique<analogue::Solver>(circuit_, options);
    solver_->setInitialConditions(initial_);
    for (auto& part : parts_) {
        part->useSolver(solver_->stamps());
        circuit_.addDevice(part.get());
    }
    for (auto& dac : dacs_) circuit_.addDevice(dac.get());
    for (auto& adc : adcs_) circuit_.addDevice(adc.get());
    for (auto& part : parts_) part->setup();
}

// ---- running ---------------------------------------------------------------------------

void AnalogueBench::record(std::FILE* csv, VcdWriter* vcd, Picoseconds now) {
    const double t = solver_->time();
    for (const Observer& o : observers_) o.observer->sample(t, probeValue(probes_[o.probe]));
    if (csv != nullptr) {
        std::fputs(number(t).c_str(), csv);
        for (int k : columns_) std::fprintf(csv, ",%s", number(shown(probeValue(probes_[k]))).c_str());
        std::fputc('\n', csv);
    }
    if (vcd != nullptr)
        for (int n = 1; n <= circuit_.nodeCount(); ++n)
            vcd->realChanged(vcdFirst_ + n - 1, shown(solver_->voltage(n)), now);
}

void AnalogueBench::writeCsvHeader(std::FILE* csv) const {
    if (csv == nullptr) return;
    std::fputs("time", csv);
    for (int k : columns_) std::fprintf(csv, ",%s", probes_[k].signal.text().c_str());
    std::fputc('\n', csv);
}

RunEnd AnalogueBench::runTransient(const BenchFile& bench, VcdWriter* vcd, std::FILE* csv, std::ostream& out) {
    std::string error;
    columns_ = csvColumns(bench, csv != nullptr, error);
    if (!error.empty()) {
        out << error << '\n';
        return RunEnd::Stopped;
    }
    writeCsvHeader(csv);
    if (!startAtZero()) return RunEnd::Unsettled;
    auto fail = [&](const std::string& why) {
        out << bench.path << ": error: the analogue solver gave up: " << why << '\n';
        return RunEnd::Stopped;
    };
    const double stop = secondsAt(bench.stop);
    const double step = bench.step > 0 ? secondsAt(bench.step) : stop / 1000;
    if (!solver_->startTransient({step, stop, bench.maxStep > 0 ? secondsAt(bench.maxStep) : 0, bench.useInitialConditions},
                                 error))
        return fail(error);
    for (Picoseconds t : timepoints_)
        if (t > 0 && t < bench.stop) solver_->stamps().requestTimepoint(secondsAt(t));
    for (;;) {
        const Picoseconds now = picosecondsOf(solver_->time());
        if (const RunEnd end = kernel_.run(now); end != RunEnd::Finished) return end;
        record(csv, vcd, now);
        bool changed = false;
        for (auto& dac : dacs_) changed = dac->update(kernel_) || changed;
        for (auto& part : parts_) changed = part->steppedOnDigitalEvent() || changed;
        if (changed) solver_->discontinuity();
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
        const double limit = next < bench.stop ? secondsAt(next) : stop;
        if (!solver_->advance(limit, error)) return fail(error);
    }
    return RunEnd::Finished;
}

bool AnalogueBench::runOperatingPoint(const BenchFile& bench, std::FILE* csv, std::ostream& out) {
    std::string error;
    columns_ = csvColumns(bench, true, error);   // printed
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
    // What the parts and bridges drove from it is the instant 0 the
    // checks see (a transient's first timepoint does this itself).
    if (bench.tranLine == 0 && kernel_.run(0) == RunEnd::Unsettled) return false;
    for (int k : columns_) out << "op: " << probes_[k].signal.text() << " = " << scriptNumberText(probeValue(probes_[k])) << '\n';
    writeCsvHeader(csv);
    record(csv, nullptr, 0);
    return true;
}

bool AnalogueBench::runAc(const BenchFile& bench, std::FILE* csv, std::ostream& out) {
    std::string error;
    columns_ = csvColumns(bench, csv != nullptr, error);
    for (int k : columns_)
        if (probes_[k].source != nullptr && !probes_[k].source->hasBranch())
            error = bench.path + ": error: an AC sweep shows the current of voltage sources and inductors only";
    if (!error.empty()) {
        out << error << '\n';
        return false;
    }
    if (!startAtZero()) return false;
    std::vector<double> frequencies;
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
    const auto valueOf = [this](int k, const std::vector<std::complex<double>>& x) {
        const AnalogueProbe& p = probes_[k];
        return p.source != nullptr ? x[p.source->branch] : (x[p.a] - x[p.b]) / (p.sense ? 0.001 : 1.0);
    };
    const bool ran = solver_->acSweep(frequencies, [&](double f, const std::vector<std::complex<double>>& x) {
        ++points;
        for (const AcWatch& w : acObservers_) w.observer->sample(f, valueOf(w.probe, x));
        if (csv == nullptr) return;
        std::fputs(number(f).c_str(), csv);
        for (int k : columns_) {
            const std::complex<double> v = valueOf(k, x);
            std::fprintf(csv, ",%s,%s", number(std::abs(v)).c_str(), number(std::arg(v) * 180 / std::numbers::pi).c_str());
        }
        std::fputc('\n', csv);
    }, error);
    if (!ran) {
        out << bench.path << ": error: the analogue solver gave up: " << error << '\n';
        return false;
    }
    if (bench.tranLine == 0 && bench.opLine == 0 && kernel_.run(0) == RunEnd::Unsettled) return false;
    out << "ac: " << points << " frequencies from " << scriptNumberText(frequencies.front()) << " Hz to "
        << scriptNumberText(frequencies.back()) << " Hz\n";
    return true;
}

}  // namespace velmo::testbench
