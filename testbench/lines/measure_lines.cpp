#include "testbench/lines/measure_lines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

BenchMeasures::BenchMeasures() = default;
BenchMeasures::~BenchMeasures() = default;

namespace {

// "V(out)", "v(a,b)", "I(V1)" as the bench's analogue signal.
bool signalOf(const std::string& text, AnalogueSignal& signal) {
    if (text.size() < 4 || text[1] != '(' || text.back() != ')') return false;
    signal.kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const std::string inside = text.substr(2, text.size() - 3);
    const size_t comma = inside.find(',');
    signal.a = inside.substr(0, comma);
    signal.b = comma == std::string::npos ? "" : inside.substr(comma + 1);
    return !signal.a.empty() && (signal.kind == 'V' || (signal.kind == 'I' && signal.b.empty()));
}

}  // namespace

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

bool readMeasureCheck(BenchLine& line, CheckLine& check) {
    check.kind = CheckLine::Kind::Measure;
    std::string name, key, value;
    // NAME=V [TOL=V], or NAME MIN=V MAX=V (either or both).
    if (line.atEnd()) return line.fail("say which .meas result to check, e.g. .check meas tdel MAX=12n");
    double tolerance = 0;
    bool exact = false;
    double target = 0;
    if (line.peek().text.find('=') != std::string::npos) {
        if (!line.keyValue(name, value)) return line.fail("NAME=VALUE, not '" + line.peek().text + "'");
        if (!line.numberText(value, target, "the value of the measurement")) return false;
        exact = true;
    } else if (!line.name(name, "the .meas result")) {
        return false;
    }
    check.logText = lower(name);
    while (!line.atEnd()) {
        if (!line.keyValue(key, value)) return line.fail("after the name come MIN=V, MAX=V or TOL=V, not '" + line.peek().text + "'");
        key = lower(key);
        double v = 0;
        if (!line.numberText(value, v, key.c_str())) return false;
        if (key == "min" && !exact) check.low = v;
        else if (key == "max" && !exact) check.high = v;
        else if (key == "tol" && exact) tolerance = v;
        else return line.fail(exact ? "NAME=V takes TOL=V" : "NAME takes MIN=V and MAX=V");
    }
    if (exact) {
        if (tolerance < 0) return line.fail("a tolerance is not negative");
        check.low = target - tolerance;
        check.high = target + tolerance;
    } else if (std::isinf(check.low) && std::isinf(check.high)) {
        return line.fail("give the bounds: MIN=V, MAX=V, or NAME=V [TOL=V]");
    }
    if (check.high < check.low) return line.fail("MAX is below MIN");
    return true;
}

bool BenchMeasures::defines(const std::string& name) const {
    return std::find(names_.begin(), names_.end(), lower(name)) != names_.end();
}

const double* BenchMeasures::result(const std::string& name) const {
    const auto found = results_.find(lower(name));
    return found == results_.end() ? nullptr : &found->second;
}

namespace {

// A result as a check shows it: ten significant digits, as the bench's
// other checks show their values.
std::string formatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

class MeasureCheck final : public BenchCheck {
public:
    MeasureCheck(const CheckLine& line, const BenchMeasures& measures) : check_(line), measures_(measures) {
        this->line = line.line;
    }
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        v.what = ".meas " + check_.logText;
        const bool low = !std::isinf(check_.low), high = !std::isinf(check_.high);
        v.expected = low && high ? "from " + formatNumber(check_.low) + " to " + formatNumber(check_.high)
                     : low       ? "at least " + formatNumber(check_.low)
                                 : "at most " + formatNumber(check_.high);
        const double* got = measures_.result(check_.logText);
        if (got == nullptr) {
            v.actual = "no result (the measurement found nothing)";
            return v;
        }
        v.passed = *got >= check_.low && *got <= check_.high;
        v.actual = formatNumber(*got);
        return v;
    }

private:
    const CheckLine& check_;
    const BenchMeasures& measures_;
};

}  // namespace

std::unique_ptr<BenchCheck> makeMeasureCheck(const CheckLine& line, const BenchMeasures& measures) {
    return std::make_unique<MeasureCheck>(line, measures);
}

bool BenchMeasures::attach(const BenchFile& bench, AnalogueBench& analogue, Diagnostic& error) {
    for (const MeasureLine& m : bench.all<MeasureLine>()) {
        names_.push_back(m.measurement.name);
        for (const std::string& name : m.measurement.signals()) {
            const auto same = [&](const std::unique_ptr<Recorder>& r) { return r->signal == name; };
            if (std::any_of(recorders_.begin(), recorders_.end(), same)) continue;
            AnalogueSignal signal;
            std::string why = name + " is not a signal: V(node), V(node,node) or I(source)";
            const int probe = signalOf(name, signal) ? analogue.probe(signal, why) : -1;
            if (probe < 0) {
                error = Diagnostic{};
                error.file = bench.path;
                error.line = m.line;
                error.code = bench_code::kBadCheck;
                error.text = ".meas " + m.measurement.name + ": " + why;
                return false;
            }
            auto r = std::make_unique<Recorder>();
            r->signal = name;
            analogue.observe(probe, *r);
            recorders_.push_back(std::move(r));
        }
    }
    return true;
}

int BenchMeasures::report(const BenchFile& bench, std::ostream& out, std::vector<Diagnostic>& problems) {
    std::map<std::string, double>& results = results_;
    int failed = 0;
    for (const MeasureLine& m : bench.all<MeasureLine>()) {
        const MeasureResult r = evaluateMeasurement(
            m.measurement,
            [&](const std::string& name) -> const Trace* {
                for (const auto& recorder : recorders_)
                    if (recorder->signal == name) return &recorder->trace;
                return nullptr;
            },
            results);
        if (r.found) {
            out << formatMeasurement(m.measurement, r) << '\n';
            results[m.measurement.name] = r.value;
            continue;
        }
        Diagnostic d;
        d.file = bench.path;
        d.line = m.line;
        d.code = bench_code::kCheckFailed;
        d.text = ".meas " + m.measurement.name + ": " + r.failure;
        problems.push_back(std::move(d));
        ++failed;
    }
    return failed;
}

namespace {

// The measurements are attached together, with the first .meas line.
bool placeMeasures(const ParsedLine& line, Placement& circuit) {
    BenchCircuit& c = circuit.circuit();
    if (c.measures) return true;
    if (!c.analogue || circuit.bench().tranLine == 0)
        return circuit.fail(line.line,
                            ".meas tran measures the analogue transient; the bench has no analogue elements or no .tran",
                            bench_code::kBadCheck);
    c.measures = std::make_unique<BenchMeasures>();
    return c.measures->attach(circuit.bench(), *c.analogue, circuit.error());
}

}  // namespace

const LineKind measLine = {".meas",
    ".meas TRAN NAME TRIG ... TARG ... / WHEN ... / FIND ... / AVG|RMS|MIN|MAX|PP|INTEG SIGNAL / PARAM='...'",
    "A measurement of the transient, printed after the run as ngspice prints it.", readMeasure, PlaceStage::Measures,
    placeMeasures};
const LineKind measureLine = {".measure", ".measure TRAN NAME ...", "The same as .meas.", readMeasure,
    PlaceStage::Measures, placeMeasures};

}  // namespace velmo::testbench
