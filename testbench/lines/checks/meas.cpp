// .check meas NAME MIN=V MAX=V, or NAME=V [TOL=V]: a .meas line's result
// within the bounds, once the run is over.
#include <cmath>
#include <cstdio>
#include <limits>

#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/check_words.h"
#include "testbench/lines/measure_lines.h"

namespace velmo::testbench {

namespace {

// An infinite bound means that side was not given; readMeas and verdict both test for it with
// isinf, so neither side needs a separate flag.
struct MeasCheckLine {
    NameWord name;   // the .meas result's, lower case
    double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
};

// The first word picks the form: an '=' in it means NAME=V, otherwise it is a bare name with MIN
// and MAX to follow. Both forms end as one low and high pair. NAME=5 TOL=0.1 gives 4.9 to 5.1;
// with no TOL both bounds are 5 and the result must equal it.
bool readMeas(BenchLine& line, BenchFile&, CheckLine& check) {
    MeasCheckLine c;
    std::string name, key, value;
    if (line.atEnd()) return line.fail("say which .meas result to check, e.g. .check meas tdel MAX=12n");
    double tolerance = 0;
    bool exact = false;
    double target = 0;
    if (line.peek().text.find('=') != std::string::npos) {
        if (!line.keyValue(name, value)) return line.fail("NAME=VALUE, not '" + line.peek().text + "'");
        c.name.word = line.taken();
        // The end column is cut back to the length of the name, so that an error from placeMeas
        // points at the name and not at its value too. A name of 4 letters at column 13 ends at
        // 17.
        if (c.name.word.column > 0) c.name.word.endColumn = c.name.word.column + static_cast<int>(name.size());
        if (!line.numberText(value, target, "the value of the measurement")) return false;
        exact = true;
    } else if (!line.name(name, "the .meas result")) {
        return false;
    } else {
        c.name.word = line.taken();
    }
    c.name.name = lower(name);
    while (!line.atEnd()) {
        if (!line.keyValue(key, value)) return line.fail("after the name come MIN=V, MAX=V or TOL=V, not '" + line.peek().text + "'");
        key = lower(key);
        double v = 0;
        if (!line.numberText(value, v, key.c_str())) return false;
        // MIN and MAX count only in the bare form and TOL only after NAME=V; a key given twice
        // keeps its last value.
        if (key == "min" && !exact) c.low = v;
        else if (key == "max" && !exact) c.high = v;
        else if (key == "tol" && exact) tolerance = v;
        else return line.fail(exact ? "NAME=V takes TOL=V" : "NAME takes MIN=V and MAX=V");
    }
    if (exact) {
        if (tolerance < 0) return line.fail("a tolerance is not negative");
        c.low = target - tolerance;
        c.high = target + tolerance;
    } else if (std::isinf(c.low) && std::isinf(c.high)) {
        return line.fail("give the bounds: MIN=V, MAX=V, or NAME=V [TOL=V]");
    }
    // Equal bounds are allowed: they ask for one exact value.
    if (c.high < c.low) return line.fail("MAX is below MIN");
    check.detail = std::move(c);
    return true;
}

// A result as a check shows it: ten significant digits, as the bench's
// other checks show their values.
std::string formatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The bounds are copied from the line, but the measures are held by reference and must outlive the
// check.
class MeasureCheck final : public BenchCheck {
public:
    MeasureCheck(const CheckLine& check, const BenchMeasures& measures)
        : c_(detailOf<MeasCheckLine>(check)), measures_(measures) {
        line = check.line;
    }
    // The results are those BenchMeasures::report stores, so a verdict taken before it finds none.
    // The time reached plays no part.
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        v.what = ".meas " + c_.name.name;
        const bool low = !std::isinf(c_.low), high = !std::isinf(c_.high);
        v.expected = low && high ? "from " + formatNumber(c_.low) + " to " + formatNumber(c_.high)
                     : low       ? "at least " + formatNumber(c_.low)
                                 : "at most " + formatNumber(c_.high);
        const double* got = measures_.result(c_.name.name);
        if (got == nullptr) {
            v.actual = "no result (the measurement found nothing)";
            return v;
        }
        // Both bounds are inside the range, and an infinite one lets everything pass on its side.
        // A NaN result fails, since its comparisons are false.
        v.passed = *got >= c_.low && *got <= c_.high;
        v.actual = formatNumber(*got);
        return v;
    }

private:
    MeasCheckLine c_;
    const BenchMeasures& measures_;
};

// The measures must have been made by placeMeasures before this runs; with no .meas line the
// pointer is still null and the check is refused here, which also keeps the dereference below
// valid.
bool placeMeas(const CheckLine& check, Placement& circuit) {
    const MeasCheckLine& c = detailOf<MeasCheckLine>(check);
    if (!circuit.circuit().measures || !circuit.circuit().measures->defines(c.name.name))
        return circuit.fail(check.line, c.name.word, "no .meas line measures " + c.name.name, bench_code::kBadCheck);
    circuit.circuit().checks.push_back(std::make_unique<MeasureCheck>(check, *circuit.circuit().measures));
    return true;
}

}  // namespace

const CheckKind measCheck = {"meas", ".check meas NAME MIN=V MAX=V / .check meas NAME=V [TOL=V]",
    "The result of the .meas line NAME lies within the bounds, or within TOL of V.", readMeas, placeMeas};

}  // namespace velmo::testbench
