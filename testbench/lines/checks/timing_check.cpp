/*
 * Reads the bounds and window of a timing check and judges the values its watch measures during
 * the run. Reading ends in keepTiming, which stores the record that the TimingWatch constructor
 * later copies. From then on the kernel calls netChanged, which passes clean edges in the window
 * to the derived class's edge(); that calls judge() for each value it completes. The verdict is
 * made from what judge() kept.
 */
#include "testbench/lines/checks/timing_check.h"

#include <cmath>
#include <cstdio>

#include "testbench/report/time_text.h"

namespace velmo::testbench {

bool readTimedNet(BenchLine& line, TimingCheckLine& c) {
    NameWord net;
    if (!readNet(line, net, "the net")) return false;
    c.nets.push_back(std::move(net));
    return true;
}

// The loop ends at the first word without an '=', which leaves FROM and TO for keepTiming to read.
bool readBounds(BenchLine& line, BenchFile& bench, CheckLine& check, TimingCheckLine& c, bool times) {
    while (!line.atEnd() && line.peek().text.find('=') != std::string::npos) {
        std::string key, value;
        if (!line.keyValue(key, value)) return line.fail("MIN=VALUE or MAX=VALUE, not '" + line.peek().text + "'");
        key = lower(key);
        // Any key but min selects c.most here, but an unknown one is refused on the next line
        // before anything is written.
        double& bound = key == "min" ? c.least : c.most;
        if (key != "min" && key != "max") return line.fail("unknown option " + key + " (MIN= or MAX=)");
        if (times) {
            Picoseconds t = 0;
            if (!line.timeText(value, t, key == "min" ? "the least" : "the most")) return false;
            bound = static_cast<double>(t);
        } else if (!line.numberText(value, bound, key == "min" ? "the least" : "the most")) {
            return false;
        }
    }
    if (c.most < c.least) return line.fail("MAX is below MIN");
    if (std::isinf(c.least) && std::isinf(c.most)) return line.fail("give MIN=, MAX= or both");
    return keepTiming(line, bench, check, c);
}

// The window is read first because looksOver needs it, and c is moved last because readsNets still
// reads its nets.
bool keepTiming(BenchLine& line, BenchFile& bench, CheckLine& check, TimingCheckLine& c) {
    if (!readWindow(line, bench, c.from, c.to)) return false;
    looksOver(check, c.from, c.to);
    readsNets(check, c.nets);
    check.detail = std::move(c);
    return true;
}

// The window's end is cut to the stop time; otherwise a line without TO would end at kEndOfTime
// and verdict would report a run that stopped early.
TimingWatch::TimingWatch(Kernel& kernel, const CheckLine& check, std::vector<CheckTarget> nets, Picoseconds stop)
    : c_(detailOf<TimingCheckLine>(check)), nets_(std::move(nets)), to_(std::min(c_.to, stop)) {
    line = check.line;
    for (const CheckTarget& t : nets_) kernel.watch(t.nets.front(), this);
}

// Both ends of the window count. A change to or from a level other than Low and High is no edge,
// so Low to High by way of a third level gives none.
void TimingWatch::netChanged(Kernel& kernel, NetId net, Level before) {
    const Picoseconds now = kernel.now();
    if (now < c_.from || now > to_) return;
    const Level after = kernel.level(net);
    const bool rise = before == Level::Low && after == Level::High;
    const bool fall = before == Level::High && after == Level::Low;
    if (rise || fall) edge(net, rise, now);
}

std::string TimingWatch::quantity(double value) const {
    return formatTime(static_cast<Picoseconds>(std::llround(value)));
}

std::string TimingWatch::plainQuantity(double value, const char* unit) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g%s", value, unit);
    return text;
}

// Only the first failure is kept, while seen_ counts every value. A value equal to a bound passes.
void TimingWatch::judge(double value, Picoseconds at) {
    ++seen_;
    if (failedAt_ < 0 && (value < c_.least || value > c_.most)) {
        failed_ = value;
        failedAt_ = at;
    }
}

// A run that ended before the window did fails first, whatever was measured; then a window with no
// values fails, then a value out of bounds.
CheckVerdict TimingWatch::verdict(Picoseconds reached) const {
    CheckVerdict v;
    v.what = what() + " from " + formatTime(c_.from) + " to " + formatTime(to_);
    const bool low = !std::isinf(c_.least), high = !std::isinf(c_.most);
    v.expected = low && high ? "from " + quantity(c_.least) + " to " + quantity(c_.most)
                 : low       ? "at least " + quantity(c_.least)
                             : "at most " + quantity(c_.most);
    if (reached < to_) {
        v.actual = "the run stopped at " + formatTime(reached);
    } else if (seen_ == 0) {
        v.actual = "none measured in the window";
    } else if (failedAt_ >= 0) {
        v.actual = quantity(failed_) + " at " + formatTime(failedAt_);
    } else {
        v.passed = true;
    }
    return v;
}

}  // namespace velmo::testbench
