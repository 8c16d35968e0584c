/*
 * Reads SPICE .meas lines into Measurement values, computes them from recorded traces, and prints
 * the results. parseMeasurement splits the text into words and walks them with a LineReader, which
 * keeps the first error so that the steps after it can run on harmlessly. evaluateMeasurement asks
 * a callback for the traces it needs, finds crossings by straight lines between timepoints, and
 * returns either a value or the reason there is none. A PARAM measurement reads earlier results
 * instead of traces, so those must be evaluated before it and passed in by name.
 */
#include "testbench/measure/measurement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "testbench/analogue/spice_value.h"

namespace velmo::testbench {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char may hold, hence the cast
    // to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The words of a .meas line: '=' on its own, a braced or quoted
// expression as one word, a signal with its parentheses as one word
// ("v(a, b)" too).
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '=') {
            out.emplace_back("=");
            ++at;
        } else if (c == '{' || c == '\'' || c == '"') {
            const char close = c == '{' ? '}' : c;
            const size_t end = text.find(close, at + 1);
            const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
            out.emplace_back(text.substr(at, stop - at));
            at = stop;
        } else {
            std::string word;
            int depth = 0;
            // Within parentheses neither a space nor '=' ends the word, and spaces are dropped:
            // "v(a, b) VAL=1" gives v(a,b), VAL, = and 1. The first character is neither a space
            // nor '=', so the word is never empty and the outer loop always moves on.
            while (at < text.size() && (depth > 0 || (!std::isspace(static_cast<unsigned char>(text[at])) && text[at] != '='))) {
                if (text[at] == '(') ++depth;
                if (text[at] == ')') --depth;
                if (!std::isspace(static_cast<unsigned char>(text[at]))) word.push_back(text[at]);
                ++at;
            }
            out.push_back(word);
        }
    }
    return out;
}

// A cursor over the words of one line. peek gives the word in lower case for comparing, while next
// gives it as written and moves on. The parameter lookup is held by reference and must outlive the
// reader.
class LineReader {
public:
    LineReader(std::vector<std::string> words, const ParameterLookup& parameters)
        : words_(std::move(words)), parameters_(parameters) {}

    bool done() const { return at_ >= words_.size(); }
    std::string peek() const { return done() ? "" : lower(words_[at_]); }
    // An empty string means the line has ended, since words() makes no empty word.
    std::string next() { return done() ? "" : words_[at_++]; }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(const std::string& why) {
        // The first failure wins, so an error that merely follows from it does not replace the
        // real cause.
        if (ok()) error_ = why;
    }

    // KEY = VALUE, KEY taken by the caller.
    bool value(const std::string& key, double& v) {
        if (next() != "=") {
            fail(key + " wants '=' and a value");
            return false;
        }
        return number(key, next(), v);
    }
    bool number(const std::string& key, const std::string& text, double& v) {
        std::string why;
        if (text.empty()) {
            fail(key + " wants a value");
            return false;
        }
        const bool expression = text.front() == '{' || text.front() == '\'' || text.front() == '"';
        // A braced or quoted word loses its first and last character and is evaluated with the
        // parameters: {vdd/2} is read as vdd/2. Anything else must be a plain SPICE number.
        const bool read = expression ? evaluateExpression(std::string_view(text).substr(1, text.size() - 2), parameters_, v, why)
                                     : analogue::parseSpiceValue(text, v, why);
        if (!read) fail(key + ": " + why);
        return read;
    }
    // RISE=N, FALL=N or CROSS=N, N a count or LAST.
    bool count(MeasureCrossing& c, const std::string& key) {
        c.edge = key == "rise" ? MeasureCrossing::Edge::Rise : key == "fall" ? MeasureCrossing::Edge::Fall
                                                                          : MeasureCrossing::Edge::Cross;
        if (next() != "=") {
            fail(key + " wants '=' and a count or LAST");
            return false;
        }
        const std::string text = lower(next());
        if (text == "last") {
            // 0 stands for LAST; a written count is at least 1, so the two cannot be confused.
            c.count = 0;
            return true;
        }
        double n = 0;
        if (!number(key, text, n)) return false;
        // Fractions are refused, and the upper limit keeps the cast to int below in range.
        if (n < 1 || n != std::floor(n) || n > 1e9) {
            fail(key + " wants a count from 1, or LAST, not " + text);
            return false;
        }
        c.count = static_cast<int>(n);
        return true;
    }
    // The options of a crossing: TD, RISE, FALL, CROSS, and FROM and TO
    // into `m` where it takes them.
    void crossingOptions(MeasureCrossing& c, Measurement* m) {
        while (ok() && !done()) {
            const std::string key = peek();
            if (key == "td") {
                next();
                value("TD", c.delay);
            } else if (key == "rise" || key == "fall" || key == "cross") {
                next();
                count(c, key);
            } else if (m != nullptr && (key == "from" || key == "to")) {
                next();
                value(key == "from" ? "FROM" : "TO", key == "from" ? m->from : m->to);
            } else {
                // A word that is no option stays unread for the caller: after TRIG's options it
                // should be TARG, and at the end of the line parseMeasurement reports it as too
                // much.
                return;
            }
        }
    }

private:
    std::vector<std::string> words_;
    const ParameterLookup& parameters_;
    size_t at_ = 0;
    std::string error_;
};

bool isSignal(const std::string& w) { return signalPart(w) != SignalPart::None; }

// SIGNAL VAL=V, or AT=T for a TRIG.
void readCrossing(LineReader& r, MeasureCrossing& c, const char* what, bool mayBeAt) {
    // A fixed time takes no VAL and no options, so the next word is already the caller's.
    if (mayBeAt && r.peek() == "at") {
        r.next();
        c.atTime = true;
        r.value("AT", c.at);
        return;
    }
    const std::string signal = r.next();
    if (!isSignal(signal)) {
        r.fail(std::string(what) + " wants a signal such as V(out) or I(V1), not '" + signal + "'");
        return;
    }
    c.signal = signal;
    if (lower(r.next()) != "val") {
        r.fail(std::string(what) + " " + signal + " wants VAL=level");
        return;
    }
    r.value("VAL", c.level);
    // Null means that FROM and TO are not taken as options of TRIG or TARG.
    r.crossingOptions(c, nullptr);
}

// SIGNAL=V or SIGNAL=SIGNAL2, then the crossing's options.
void readWhen(LineReader& r, Measurement& m) {
    const std::string signal = r.next();
    if (!isSignal(signal)) {
        r.fail("WHEN wants SIGNAL=level, such as V(out)=2.5, not '" + signal + "'");
        return;
    }
    // WHEN shares `targ` with TRIG/TARG; evaluateMeasurement looks there for the crossing of WHEN,
    // FIND ... WHEN and DERIV ... WHEN.
    m.targ.signal = signal;
    if (r.next() != "=") {
        r.fail("WHEN wants SIGNAL=level, such as V(out)=2.5");
        return;
    }
    const std::string level = r.next();
    // V(a)=V(b) asks when two signals meet, V(a)=2.5 when one reaches a fixed level.
    if (isSignal(level)) m.targ.other = level;
    else r.number("WHEN", level, m.targ.level);
    r.crossingOptions(m.targ, &m);
}

// Reads the segment that ends at timepoint `i`, so `i` must be at least 1. Values 1 at time 0 and
// 3 at time 4 give 1.5 at time 1. If both ends have the same time, the later value is taken rather
// than dividing by zero.
double interpolate(const Trace& t, size_t i, double time) {
    const double t0 = t.time[i - 1], t1 = t.time[i];
    const double w = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0;
    return t.value[i - 1] + (t.value[i] - t.value[i - 1]) * w;
}

// The value at `time`, straight between timepoints; false outside the run.
bool valueAt(const Trace& t, double time, double& v) {
    if (t.time.empty() || time < t.time.front() || time > t.time.back()) return false;
    // The first timepoint not before `time`. The range check above ensures there is one, and it is
    // index 0 only when `time` is the very first timepoint.
    const size_t i = static_cast<size_t>(std::lower_bound(t.time.begin(), t.time.end(), time) - t.time.begin());
    v = i == 0 ? t.value[0] : interpolate(t, i, time);
    return true;
}

// The time of the crossing `c` asks for, in [from, to]; false, with the
// reason, when there is none.
bool crossingTime(const MeasureCrossing& c, const Trace& t, const Trace* other, double from, double to, double& at,
                  std::string& why) {
    // TD and FROM both hold the search back, and the later one counts. Crossings before it do not
    // add to the count.
    const double start = std::max(from, c.delay);
    int seen = 0;
    bool found = false;
    for (size_t i = 1; i < t.time.size(); ++i) {
        if (t.time[i] < start) continue;
        // Times only go up, so no later segment can reach back into the window.
        if (t.time[i - 1] > to) break;
        double level0 = c.level, level1 = c.level;
        if (other != nullptr) {
            // The other signal may have its own timepoints, so its value is worked out at both
            // ends of this segment. Where its trace does not cover them, the segment is skipped.
            if (!valueAt(*other, t.time[i - 1], level0) || !valueAt(*other, t.time[i], level1)) continue;
        }
        const double d0 = t.value[i - 1] - level0, d1 = t.value[i] - level1;
        // Arriving on the level counts but leaving from it does not, so a timepoint exactly on the
        // level is not counted twice: values 0, 1, 2 cross level 1 once, in the first segment.
        const bool rise = d0 < 0 && d1 >= 0, fall = d0 > 0 && d1 <= 0;
        if (!(c.edge == MeasureCrossing::Edge::Rise ? rise : c.edge == MeasureCrossing::Edge::Fall ? fall : rise || fall))
            continue;
        // Where the straight line between the two differences reaches zero. With -1 at time 10 and
        // 3 at time 14 that is 10 + 1/4 * 4 = 11. The differences are never equal here, as one of
        // them is strictly on one side of zero and the other is not.
        const double time = t.time[i - 1] + (0 - d0) / (d1 - d0) * (t.time[i] - t.time[i - 1]);
        // A segment may stick out of the window at either end, so the crossing itself is tested
        // too.
        if (time < start || time > to) continue;
        at = time;
        found = true;
        // For LAST the loop runs on and `at` ends up with the latest crossing. Otherwise it stops
        // at the one asked for.
        if (c.count != 0 && ++seen == c.count) return true;
    }
    if (c.count == 0 && found) return true;
    const char* edge = c.edge == MeasureCrossing::Edge::Rise ? "rising " : c.edge == MeasureCrossing::Edge::Fall ? "falling " : "";
    char level[32];
    std::snprintf(level, sizeof level, "%g", c.level);
    // Says how far the count got: two of three wanted rises read "has only 2 rising crossings of
    // 2.5".
    why = "out of interval: " + c.signal + " has " + (c.count > 1 && seen > 0 ? "only " + std::to_string(seen) + " " : "no ") +
          edge + "crossing" + (c.count > 1 && seen > 1 ? "s" : "") + " of " + (other != nullptr ? c.other : level);
    return false;
}

// The integral of f(value) over [from, to], trapezoid by trapezoid.
template <typename F>
double integral(const Trace& t, double from, double to, F f) {
    double sum = 0;
    for (size_t i = 1; i < t.time.size(); ++i) {
        // The segment is cut to the window and the values at the cuts are interpolated. For a line
        // from 0 at time 0 to 4 at time 4 and a window of 1 to 3, the plain integral is (1 + 3) /
        // 2 * 2 = 4.
        const double a = std::max(from, t.time[i - 1]), b = std::min(to, t.time[i]);
        if (b <= a) continue;
        sum += (f(interpolate(t, i, a)) + f(interpolate(t, i, b))) / 2 * (b - a);
    }
    return sum;
}

}  // namespace

SignalPart signalPart(const std::string& signal) {
    const std::string l = lower(signal);
    const size_t open = l.find('(');
    // At least one character must stand between the parentheses, so "v()" is no signal.
    if (open == std::string::npos || open + 2 >= l.size() || l.back() != ')') return SignalPart::None;
    static const std::pair<const char*, SignalPart> forms[] = {
        {"v", SignalPart::Whole},     {"i", SignalPart::Whole},      {"vr", SignalPart::Real},
        {"vi", SignalPart::Imaginary}, {"vm", SignalPart::Magnitude}, {"vp", SignalPart::Phase},
        {"vdb", SignalPart::Decibels}};
    // The whole text before the parenthesis is compared, so "vdb(out)" matches only "vdb" and not
    // "v".
    for (const auto& [prefix, part] : forms)
        if (l.compare(0, open, prefix) == 0) return part;
    return SignalPart::None;
}

// Gives the plain voltage or current a signal is a part of: VDB(out) becomes v(out) and I(V1)
// becomes i(V1), with the inside left as written. The signal must contain a parenthesis, since
// substr throws without one; signalPart tells beforehand.
std::string signalNode(const std::string& signal) {
    const size_t open = signal.find('(');
    return lower(signal.substr(0, 1)) + signal.substr(open);
}

// Each signal comes once, in order of first use and as written; fields the measurement does not
// use are empty and skipped.
std::vector<std::string> Measurement::signals() const {
    std::vector<std::string> out;
    for (const std::string* s : {&signal, &trig.signal, &trig.other, &targ.signal, &targ.other})
        if (!s->empty() && std::find(out.begin(), out.end(), *s) == out.end()) out.push_back(*s);
    return out;
}

// Everything is read into a local Measurement, and `out` is written only on success. On failure it
// is untouched and `error` holds the reason.
bool parseMeasurement(std::string_view text, const ParameterLookup& parameters, Measurement& out, std::string& error) {
    LineReader r(words(text), parameters);
    Measurement m;
    const std::string analysis = lower(r.next());
    if (analysis != "tran" && analysis != "ac") {
        error = analysis.empty() ? ".meas wants an analysis, TRAN or AC, a name and what to measure"
                                 : ".meas " + analysis + ": only TRAN and AC measurements are made";
        return false;
    }
    m.ac = analysis == "ac";
    m.name = lower(r.next());
    if (m.name.empty() || !(std::isalpha(static_cast<unsigned char>(m.name[0])) || m.name[0] == '_')) {
        error = ".meas " + analysis + " wants a name that starts with a letter";
        return false;
    }
    const std::string what = lower(r.next());
    using Kind = Measurement::Kind;
    // Two words may share a kind, as "integ" and "integral" do.
    static const std::pair<const char*, Kind> statistics[] = {
        {"avg", Kind::Avg}, {"rms", Kind::Rms}, {"min", Kind::Min}, {"max", Kind::Max}, {"pp", Kind::Pp},
        {"integ", Kind::Integ}, {"integral", Kind::Integ}, {"min_at", Kind::MinAt}, {"max_at", Kind::MaxAt}};
    bool statistic = false;
    for (const auto& [word, kind] : statistics)
        if (what == word) {
            m.kind = kind;
            statistic = true;
        }
    if (statistic) {
        m.signal = r.next();
        if (!isSignal(m.signal)) r.fail(what + " wants a signal such as V(out) or I(V1), not '" + m.signal + "'");
        while (r.ok() && !r.done()) {
            const std::string key = lower(r.next());
            if (key == "from") r.value("FROM", m.from);
            else if (key == "to") r.value("TO", m.to);
            else r.fail(what + " takes FROM= and TO=, not '" + key + "'");
        }
    } else if (what == "trig") {
        m.kind = Kind::TrigTarg;
        readCrossing(r, m.trig, "TRIG", true);
        // The options of TRIG have stopped at the first word they do not know, which must be TARG.
        if (r.ok() && lower(r.next()) != "targ") r.fail("TRIG wants its TARG");
        if (r.ok()) readCrossing(r, m.targ, "TARG", false);
    } else if (what == "when") {
        m.kind = Kind::When;
        readWhen(r, m);
    } else if (what == "find" || what == "deriv" || what == "derivative") {
        const bool find = what == "find";
        m.signal = r.next();
        if (!isSignal(m.signal)) r.fail(what + " wants a signal such as V(out) or I(V1), not '" + m.signal + "'");
        const std::string how = lower(r.next());
        if (how == "at") {
            m.kind = find ? Kind::FindAt : Kind::DerivAt;
            r.value("AT", m.at);
        } else if (how == "when") {
            m.kind = find ? Kind::FindWhen : Kind::DerivWhen;
            readWhen(r, m);
        } else {
            r.fail(what + " " + m.signal + " wants AT=time or WHEN SIGNAL=level");
        }
    } else if (what == "param") {
        m.kind = Kind::Param;
        if (r.next() != "=") r.fail("PARAM wants ='expression'");
        m.expression = r.next();
        // words() has kept the expression together as one word with its marks. They are stripped
        // here but the text is not evaluated yet, because it may use results that exist only after
        // the run.
        if (r.ok() && (m.expression.size() < 2 || !(m.expression.front() == '\'' || m.expression.front() == '"' ||
                                                    m.expression.front() == '{')))
            r.fail("PARAM wants its expression in quotes or braces: PARAM='tdel*2'");
        else if (r.ok())
            m.expression = m.expression.substr(1, m.expression.size() - 2);
    } else {
        r.fail(what.empty() ? ".meas tran " + m.name + " wants what to measure: TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, PP, INTEG, MIN_AT, MAX_AT or PARAM"
                            : "unknown measurement '" + what + "': TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, PP, INTEG, MIN_AT, MAX_AT or PARAM");
    }
    // Anything left over is an error, so a misspelt option is not silently ignored.
    if (r.ok() && !r.done()) r.fail("'" + r.next() + "' is more than the measurement takes");
    // The parts of a complex value are the AC sweep's; a transient is real.
    for (const std::string& signal : m.signals())
        if (r.ok() && !m.ac && signalPart(signal) != SignalPart::Whole)
            r.fail(signal + " is a part of an AC value; .meas tran reads V() and I()");
        else if (r.ok() && m.ac && lower(signal)[0] == 'i')
            r.fail(".meas ac reads node voltages: V(), VR(), VI(), VM(), VP() and VDB(), not " + signal);
    if (r.ok() && m.to < m.from) r.fail("TO is before FROM");
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    out = std::move(m);
    return true;
}

// On success `found` is set and `value` filled in; otherwise `failure` says why. `details` carries
// the extra times or values printed after the result.
MeasureResult evaluateMeasurement(const Measurement& m, const std::function<const Trace*(const std::string&)>& traces,
                                  const std::map<std::string, double>& earlier) {
    MeasureResult r;
    using Kind = Measurement::Kind;
    const auto failed = [&](const std::string& why) {
        r.failure = why;
        return r;
    };
    if (m.kind == Kind::Param) {
        double v = 0;
        std::string why;
        const bool ok = evaluateExpression(
            m.expression,
            [&](const std::string& name, double& value) {
                // Names are looked up among the earlier results alone. Those from parseMeasurement
                // are in lower case.
                const auto found = earlier.find(name);
                if (found == earlier.end()) return false;
                value = found->second;
                return true;
            },
            v, why);
        if (!ok) return failed(why);
        r.found = true;
        r.value = v;
        return r;
    }
    const auto trace = [&](const std::string& name) -> const Trace* {
        const Trace* t = traces(name);
        // The reason is recorded here, so callers need only return `r` when they get null.
        if (t == nullptr || t->time.empty()) r.failure = "no values of " + name;
        return t != nullptr && !t->time.empty() ? t : nullptr;
    };
    const auto cross = [&](const MeasureCrossing& c, double& at) {
        if (c.atTime) {
            // A time given with AT is used as it is, without a look at any trace.
            at = c.at;
            return true;
        }
        const Trace* t = trace(c.signal);
        const Trace* other = c.other.empty() ? nullptr : trace(c.other);
        if (t == nullptr || (!c.other.empty() && other == nullptr)) return false;
        return crossingTime(c, *t, other, m.from, m.to, at, r.failure);
    };
    switch (m.kind) {
    case Kind::TrigTarg: {
        double trig = 0, targ = 0;
        if (!cross(m.trig, trig) || !cross(m.targ, targ)) return r;
        r.found = true;
        // The two crossings are searched for independently, and TARG need not come after TRIG.
        // With TRIG at 3 us and TARG at 1 us the result is -2 us.
        r.value = targ - trig;
        r.details = {{"targ", targ}, {"trig", trig}};
        return r;
    }
    case Kind::When: {
        double at = 0;
        if (!cross(m.targ, at)) return r;
        r.found = true;
        r.value = at;
        return r;
    }
    case Kind::FindWhen:
    case Kind::FindAt:
    case Kind::DerivWhen:
    case Kind::DerivAt: {
        double at = m.at;
        // With AT the time is already in `at`; with WHEN the crossing replaces it.
        if ((m.kind == Kind::FindWhen || m.kind == Kind::DerivWhen) && !cross(m.targ, at)) return r;
        const Trace* t = trace(m.signal);
        if (t == nullptr) return r;
        double v = 0;
        if (!valueAt(*t, at, v)) return failed("out of interval: the run has no " + m.signal + " at that time");
        r.found = true;
        r.value = v;
        if (m.kind == Kind::DerivAt || m.kind == Kind::DerivWhen) {
            // The slope of the segment the time falls in; at a timepoint
            // itself, the mean of the segments on either side.
            size_t i = static_cast<size_t>(std::lower_bound(t->time.begin(), t->time.end(), at) - t->time.begin());
            // The slope of the segment that ends at timepoint `k`, so `k` must be at least 1. That
            // is why a single timepoint is refused and index 0 moved to 1 before it is called.
            const auto slope = [&](size_t k) {
                return (t->value[k] - t->value[k - 1]) / (t->time[k] - t->time[k - 1]);
            };
            if (t->time.size() < 2) return failed("out of interval: " + m.signal + " has one timepoint");
            if (i == 0) i = 1;
            // With values 0, 2, 4 at times 0, 1, 3 the slopes are 2 and 1, so the result at time 1
            // is 1.5 and at time 2 it is 1. The first and last timepoints have a segment on one
            // side only and take its slope.
            r.value = t->time[i] == at && i + 1 < t->time.size() ? (slope(i) + slope(i + 1)) / 2 : slope(i);
            r.details = {{"at", at}};
        }
        return r;
    }
    case Kind::Avg:
    case Kind::Rms:
    case Kind::Integ:
    case Kind::Min:
    case Kind::Max:
    case Kind::Pp:
    case Kind::MinAt:
    case Kind::MaxAt: {
        const Trace* t = trace(m.signal);
        if (t == nullptr) return r;
        // The window is cut to the run, so a missing or too wide FROM or TO means the run's own
        // start or end.
        const double from = std::max(m.from, t->time.front()), to = std::min(m.to, t->time.back());
        // AVG and RMS divide by the window's length, so it may not be zero. INTEG is simply 0
        // there, and the extremes can still use a timepoint at that very time.
        if (to < from || (to == from && (m.kind == Kind::Avg || m.kind == Kind::Rms)))
            return failed("out of interval: FROM and TO leave no time of the run");
        if (m.kind == Kind::Avg || m.kind == Kind::Rms || m.kind == Kind::Integ) {
            r.found = true;
            r.value = m.kind == Kind::Rms ? std::sqrt(integral(*t, from, to, [](double v) { return v * v; }) / (to - from))
                      : m.kind == Kind::Avg ? integral(*t, from, to, [](double v) { return v; }) / (to - from)
                                            : integral(*t, from, to, [](double v) { return v; });
            r.details = {{"from", from}, {"to", to}};
            return r;
        }
        // The extremes among the timepoints in the window.
        double lo = INFINITY, hi = -INFINITY, loAt = from, hiAt = from;
        for (size_t i = 0; i < t->time.size(); ++i) {
            if (t->time[i] < from || t->time[i] > to) continue;
            // The strict comparison keeps the earliest of several equal extremes.
            if (t->value[i] < lo) lo = t->value[i], loAt = t->time[i];
            if (t->value[i] > hi) hi = t->value[i], hiAt = t->time[i];
        }
        // Still infinite means no timepoint fell in the window. The extremes are not interpolated
        // at its ends, so a window lying between two timepoints fails here.
        if (!std::isfinite(lo)) return failed("out of interval: no timepoint between FROM and TO");
        r.found = true;
        switch (m.kind) {
        // MIN and MAX give the value and add its time as "at"; MIN_AT and MAX_AT give the time and
        // add the value as "with".
        case Kind::Min: r.value = lo, r.details = {{"at", loAt}}; break;
        case Kind::Max: r.value = hi, r.details = {{"at", hiAt}}; break;
        case Kind::MinAt: r.value = loAt, r.details = {{"with", lo}}; break;
        case Kind::MaxAt: r.value = hiAt, r.details = {{"with", hi}}; break;
        default: r.value = hi - lo, r.details = {{"from", from}, {"to", to}}; break;
        }
        return r;
    }
    case Kind::Param: break;
    }
    return r;
}

// Prints `value` without a look at `found`, so call it only for a result that was found.
std::string formatMeasurement(const Measurement& m, const MeasureResult& r) {
    using Kind = Measurement::Kind;
    // ngspice prints some results with six decimals and some with five,
    // each with its own spacing; the same here, so the two read alike.
    const bool five = m.kind == Kind::When || m.kind == Kind::Rms || m.kind == Kind::Integ || m.kind == Kind::Param;
    // The name is padded to 20 characters so that the '=' signs line up. PARAM has five decimals
    // but the narrower gap, so it needs a format of its own.
    const char* valueFormat = m.kind == Kind::Param ? "%-20s=  %.5e" : five ? "%-20s=   %.5e" : "%-20s=  %e";
    char text[256];
    std::snprintf(text, sizeof text, valueFormat, m.name.c_str(), r.value);
    std::string line = text;
    for (const auto& [key, value] : r.details) {
        std::snprintf(text, sizeof text, five ? " %s=  %.5e" : " %s=  %e", key.c_str(), value);
        line += text;
    }
    return line;
}

}  // namespace velmo::testbench
