/*
 * Recognises the timing check kinds, reads the rest of such a line into a CheckLine, and builds
 * the object that judges it during the run. readTimingCheck fills in nets, edges, bounds and
 * window for a kind that isTimingCheck accepts. makeTimingCheck wraps that line in a TimingCheck,
 * which hears of net changes from the kernel, or of log lines for nolog. Completed measurements go
 * through judge, which keeps a count and the first failure, and verdict puts these into words. The
 * watcher relies on the net order set while reading: DATA before CLK, FROM before TO.
 */
#include "testbench/lines/timing_checks.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "testbench/lines/check_line.h"
#include "testbench/report/log_pattern.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

using Measure = CheckLine::Timing::Measure;

struct Kind {
    const char* word;
    Measure measure;
};
// The words are in lower case and compared exactly, so callers pass the kind already lowered.
const Kind kKinds[] = {{"period", Measure::Period}, {"freq", Measure::Frequency}, {"duty", Measure::Duty},
                       {"width", Measure::Width},   {"delay", Measure::Delay},    {"setup", Measure::Setup},
                       {"hold", Measure::Hold},     {"nolog", Measure::NoLog}};

bool readEdge(BenchLine& line, CheckLine::Edge& edge, const char* what) {
    std::string word;
    if (!line.word(word, what)) return false;
    word = lower(word);
    if (word == "rising") edge = CheckLine::Edge::Rising;
    else if (word == "falling") edge = CheckLine::Edge::Falling;
    else if (word == "edge") edge = CheckLine::Edge::Both;
    else return line.fail(std::string(what) + " is RISING, FALLING or EDGE, not '" + word + "'");
    return true;
}

// MIN= and MAX= (times, or plain numbers for freq and duty), then the window.
bool readBounds(BenchLine& line, BenchFile& bench, CheckLine& c, bool times) {
    // An option is known by the '=' in its word; the first word without one ends the loop and is
    // left for readWindow.
    while (!line.atEnd() && line.peek().text.find('=') != std::string::npos) {
        std::string key, value;
        if (!line.keyValue(key, value)) return line.fail("MIN=VALUE or MAX=VALUE, not '" + line.peek().text + "'");
        key = lower(key);
        // Any key but "min" picks MAX here, but the next line returns on an unknown key before
        // anything is written through the reference.
        double& bound = key == "min" ? c.timing.least : c.timing.most;
        if (key != "min" && key != "max") return line.fail("unknown option " + key + " (MIN= or MAX=)");
        if (times) {
            Picoseconds t = 0;
            if (!line.timeText(value, t, key == "min" ? "the least" : "the most")) return false;
            bound = static_cast<double>(t);
        } else if (!line.numberText(value, bound, key == "min" ? "the least" : "the most")) {
            return false;
        }
    }
    if (c.timing.most < c.timing.least) return line.fail("MAX is below MIN");
    // An infinite bound stands for one not given; with neither, no measurement could ever fail.
    if (std::isinf(c.timing.least) && std::isinf(c.timing.most)) return line.fail("give MIN=, MAX= or both");
    return readWindow(line, bench, c);
}

// Frequencies are in hertz and duty is a bare ratio; the other measures are picoseconds, rounded
// to a whole number before formatTime writes them.
std::string quantity(Measure m, double v) {
    char text[32];
    switch (m) {
    case Measure::Frequency:
        std::snprintf(text, sizeof text, "%.6gHz", v);
        return text;
    case Measure::Duty:
        std::snprintf(text, sizeof text, "%.6g", v);
        return text;
    case Measure::Period:
    case Measure::Width:
    case Measure::Delay:
    case Measure::Setup:
    case Measure::Hold:
    case Measure::NoLog: break;
    }
    return formatTime(static_cast<Picoseconds>(std::llround(v)));
}

// Watches one or two nets and judges each instance as it completes.
class TimingCheck final : public BenchCheck, public NetWatcher {
public:
    // The window's end is cut to the run's stop time, so verdict does not wait for a time the run
    // will never reach. The kernel is given `this`, so the object must stay at one address; nolog
    // has no nets and watches nothing.
    TimingCheck(Kernel& kernel, const CheckLine& c, std::vector<CheckTarget> nets, Picoseconds stop)
        : c_(c), nets_(std::move(nets)), to_(std::min(c.to, stop)) {
        line = c.line;
        for (const CheckTarget& t : nets_) kernel.watch(t.nets.front(), this);
    }

    void netChanged(Kernel& kernel, NetId net, Level before) override {
        const Picoseconds now = kernel.now();
        // Both ends of the window count. Edges before it are not remembered, so an instance that
        // began earlier is not measured.
        if (now < c_.from || now > to_) return;
        const Level after = kernel.level(net);
        // Only a direct change between Low and High is an edge; any other change returns below and
        // leaves the instance under way as it was.
        const bool rise = before == Level::Low && after == Level::High;
        const bool fall = before == Level::High && after == Level::Low;
        if (!rise && !fall) return;
        const auto fits = [](CheckLine::Edge e, bool r) {
            // For RISING the comparison is true, so the change must be a rise; for FALLING it is
            // false, so it must be a fall.
            return e == CheckLine::Edge::Both || (e == CheckLine::Edge::Rising) == r;
        };
        switch (c_.timing.measure) {
        case Measure::Period:
        case Measure::Frequency:
            if (!fits(c_.edge, rise)) return;
            // The first edge only starts a period, as -1 means no edge yet. Times are in
            // picoseconds, hence 1e12 for hertz: edges 1000 ps apart give 1e9 Hz.
            if (last_ >= 0)
                judge(c_.timing.measure == Measure::Period ? static_cast<double>(now - last_)
                                                           : 1e12 / static_cast<double>(now - last_),
                      now);
            last_ = now;
            return;
        case Measure::Duty:
            if (fall) {
                // A fall before the first rise in the window belongs to a period whose start was
                // not seen, so it is dropped.
                if (last_ >= 0) fell_ = now;
                return;
            }
            // A period is judged at the rise that ends it: rise at 0, fall at 300 and rise at 1000
            // give 300 / 1000 = 0.3. The same rise then starts the next period.
            if (last_ >= 0 && fell_ > last_)
                judge(static_cast<double>(fell_ - last_) / static_cast<double>(now - last_), now);
            last_ = now;
            return;
        case Measure::Width:
            // HIGH: rising to falling; LOW: falling to rising.
            if (rise == c_.timing.high) {
                last_ = now;
            } else if (last_ >= 0) {
                judge(static_cast<double>(now - last_), now);
                // Cleared so that the next pulse needs its own opening edge.
                last_ = -1;
            }
            return;
        case Measure::Delay:
            if (net == nets_[0].nets.front() && fits(c_.edge, rise)) {
                last_ = now;   // the latest FROM edge not yet answered
            } else if (net == nets_[1].nets.front() && fits(c_.timing.toEdge, rise) && last_ >= 0) {
                judge(static_cast<double>(now - last_), now);
                // One FROM edge is answered once; further TO edges are ignored until FROM comes
                // again. With FROM at 100 and 200 and TO at 250, the delay is 50.
                last_ = -1;
            }
            return;
        case Measure::Setup:
        case Measure::Hold: {
            // nets_[0] is DATA: any change of its level is a change; on
            // CLK only the edge named counts.
            const bool isData = net == nets_[0].nets.front();
            if (isData) {
                // Hold is judged at DATA's first change after the clock edge, and later changes
                // wait for a new edge. Clock at 500 and DATA at 530 and 560 give one hold of 30.
                if (c_.timing.measure == Measure::Hold && last_ >= 0) {
                    judge(static_cast<double>(now - last_), now);
                    last_ = -1;
                }
                fell_ = now;   // DATA's last change
            } else if (fits(c_.edge, rise)) {
                if (c_.timing.measure == Measure::Setup) {
                    // Setup is judged at the clock edge, back to DATA's last change. If DATA has
                    // not changed in the window yet, there is nothing to measure from and the edge
                    // is not counted.
                    if (fell_ >= 0) judge(static_cast<double>(now - fell_), now);
                } else {
                    last_ = now;   // the edge DATA must hold still after
                }
            }
            return;
        }
        case Measure::NoLog: return;
        }
    }

    bool readsLog() const override { return c_.timing.measure == Measure::NoLog; }
    void logged(const LogEntry& entry) override {
        // The first matching line settles the check, so only that one is kept for the verdict. The
        // time window plays no part here.
        if (seen_ > 0) return;
        const bool match = c_.pattern ? LogPattern(c_.logText).matches(entry.text) : entry.text == c_.logText;
        if (!match) return;
        ++seen_;
        badAt_ = entry.time;
        bad_ = entry.part + ": " + entry.text;
    }

    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        const Measure m = c_.timing.measure;
        if (m == Measure::NoLog) {
            v.what = std::string("no log ") + (c_.pattern ? "match \"" : "\"") + c_.logText + "\"";
            v.expected = "no such line";
            v.actual = seen_ > 0 ? "\"" + bad_ + "\" at " + formatTime(badAt_) : "none";
            v.passed = seen_ == 0;
            return v;
        }
        // Indexed by the value of Measure, so the order must follow the enumerators.
        static const char* const names[] = {"period", "frequency", "duty", "width", "delay", "setup", "hold", "nolog"};
        v.what = std::string(names[static_cast<int>(m)]) + " of " + nets_[0].name;
        if (m == Measure::Width) v.what = std::string(c_.timing.high ? "high" : "low") + " " + v.what;
        if (m == Measure::Delay) v.what = "delay from " + nets_[0].name + " to " + nets_[1].name;
        if (m == Measure::Setup || m == Measure::Hold)
            v.what = std::string(names[static_cast<int>(m)]) + " of " + nets_[0].name + " to " + nets_[1].name;
        v.what += " from " + formatTime(c_.from) + " to " + formatTime(to_);
        const bool low = !std::isinf(c_.timing.least), high = !std::isinf(c_.timing.most);
        v.expected = low && high ? "from " + quantity(m, c_.timing.least) + " to " + quantity(m, c_.timing.most)
                     : low       ? "at least " + quantity(m, c_.timing.least)
                                 : "at most " + quantity(m, c_.timing.most);
        // The order of these cases matters: a run that ended before the window did is reported as
        // such, even if a failure was recorded. A window with no instance does not pass either.
        if (reached < to_) {
            v.actual = "the run stopped at " + formatTime(reached);
        } else if (seen_ == 0) {
            v.actual = "none measured in the window";
        } else if (failedAt_ >= 0) {
            v.actual = quantity(m, failed_) + " at " + formatTime(failedAt_);
        } else {
            v.passed = true;
        }
        return v;
    }

private:
    void judge(double value, Picoseconds at) {
        ++seen_;
        // Values equal to a bound pass. Only the first failure is kept, and later ones add to the
        // count alone.
        if (failedAt_ < 0 && (value < c_.timing.least || value > c_.timing.most)) {
            failed_ = value;
            failedAt_ = at;
        }
    }

    // Held by reference: the CheckLine must outlive this check.
    const CheckLine& c_;
    std::vector<CheckTarget> nets_;
    Picoseconds to_;
    // -1 means none. `fell_` is the falling edge for duty but DATA's last change for setup and
    // hold.
    Picoseconds last_ = -1, fell_ = -1;   // the instance under way
    int64_t seen_ = 0;                    // instances measured (lines seen, for nolog)
    double failed_ = 0;
    Picoseconds failedAt_ = -1, badAt_ = 0;
    std::string bad_;
};

}  // namespace

bool isTimingCheck(const std::string& kind) {
    for (const Kind& k : kKinds)
        if (kind == k.word) return true;
    return false;
}

bool readTimingCheck(BenchLine& line, const std::string& kind, BenchFile& bench, CheckLine& c) {
    c.kind = CheckLine::Kind::Timing;
    // A kind outside the table leaves the measure as it was, so ask isTimingCheck first.
    for (const Kind& k : kKinds)
        if (kind == k.word) c.timing.measure = k.measure;
    std::string net;
    switch (c.timing.measure) {
    case Measure::NoLog:
        if (!line.atEnd() && line.peek().is("match")) {
            line.take();
            c.pattern = true;
        }
        if (line.atEnd()) return line.fail("give the log line that must not come, in quotes");
        c.logText = line.take().text;
        return line.endOfLine();
    case Measure::Period:
    case Measure::Frequency:
    case Measure::Duty:
        if (!line.name(net, "the net")) return false;
        c.nets.push_back(net);
        // Frequency and duty run from rise to rise; only a period line may name FALLING instead.
        // The word is peeked at first, so that MIN= or FROM is not taken for an edge.
        c.edge = CheckLine::Edge::Rising;
        if (c.timing.measure == Measure::Period && !line.atEnd() && (line.peek().is("rising") || line.peek().is("falling")))
            if (!readEdge(line, c.edge, "the edge")) return false;
        return readBounds(line, bench, c, c.timing.measure == Measure::Period);
    case Measure::Width: {
        if (!line.name(net, "the net")) return false;
        c.nets.push_back(net);
        std::string level;
        if (!line.word(level, "HIGH or LOW")) return false;
        level = lower(level);
        if (level != "high" && level != "low") return line.fail("a width is of HIGH or LOW pulses, not '" + level + "'");
        c.timing.high = level == "high";
        return readBounds(line, bench, c, true);
    }
    case Measure::Setup:
    case Measure::Hold: {
        std::string clock;
        Picoseconds t = 0;
        if (!line.name(net, "the data net") || !line.name(clock, "the clock net") || !readEdge(line, c.edge, "its edge") ||
            !line.time(t, c.timing.measure == Measure::Setup ? "the setup time" : "the hold time"))
            return false;
        c.nets = {net, clock};
        // The one time given becomes the lower bound, so a longer setup or hold passes and only a
        // shorter one fails.
        c.timing.least = static_cast<double>(t);
        return readWindow(line, bench, c);
    }
    case Measure::Delay: {
        std::string to;
        if (!line.name(net, "the net the delay starts on") || !readEdge(line, c.edge, "its edge") ||
            !line.name(to, "the net the delay ends on") || !readEdge(line, c.timing.toEdge, "its edge"))
            return false;
        c.nets = {net, to};
        return readBounds(line, bench, c, true);
    }
    }
    return false;
}

std::unique_ptr<BenchCheck> makeTimingCheck(Kernel& kernel, const CheckLine& line, std::vector<CheckTarget> nets,
                                            Picoseconds stop) {
    return std::make_unique<TimingCheck>(kernel, line, std::move(nets), stop);
}

}  // namespace velmo::testbench
