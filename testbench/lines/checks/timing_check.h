// What the digital timing checks share (period, freq, duty, width, delay,
// setup, hold): their bounds and window read, and a watch that measures
// every instance in the window (every period, every pulse, every FROM
// edge with the first TO edge after it) and fails at the first that
// falls outside the bounds, saying what it was and when.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/check_words.h"

namespace velmo::testbench {

struct TimingCheckLine {
    std::vector<NameWord> nets;           // one; two for delay, setup and hold
    CheckEdge edge = CheckEdge::Both;    // the edge it measures on (delay: starts on)
    CheckEdge toEdge = CheckEdge::Rising;   // delay: the edge it ends on
    bool high = true;                    // width: of high pulses, else low
    // In picoseconds for times.
    double least = -std::numeric_limits<double>::infinity(), most = std::numeric_limits<double>::infinity();
    Picoseconds from = 0, to = kEndOfTime;
};

// The one net a check of a single net measures.
bool readTimedNet(BenchLine& line, TimingCheckLine& c);
// MIN= and MAX= (times, or plain numbers for freq and duty), then the
// window; the check's record kept.
bool readBounds(BenchLine& line, BenchFile& bench, CheckLine& check, TimingCheckLine& c, bool times);
// The window, then the check's record kept.
bool keepTiming(BenchLine& line, BenchFile& bench, CheckLine& check, TimingCheckLine& c);

class TimingWatch : public BenchCheck, public NetWatcher {
public:
    TimingWatch(Kernel& kernel, const CheckLine& check, std::vector<CheckTarget> nets, Picoseconds stop);
    void netChanged(Kernel& kernel, NetId net, Level before) final;
    CheckVerdict verdict(Picoseconds reached) const final;

protected:
    // A change of `net` between 0 and 1 in the window, at `now`.
    virtual void edge(NetId net, bool rise, Picoseconds now) = 0;
    // What it measures, for the verdict: "period of a".
    virtual std::string what() const = 0;
    // A measured value as the verdict shows it: a time unless overridden.
    virtual std::string quantity(double value) const;
    // A plain number of six digits, and its unit: "1e+07Hz".
    static std::string plainQuantity(double value, const char* unit);
    void judge(double value, Picoseconds at);

    TimingCheckLine c_;
    std::vector<CheckTarget> nets_;
    Picoseconds last_ = -1, fell_ = -1;   // the instance under way

private:
    Picoseconds to_;
    int64_t seen_ = 0;                    // instances measured
    double failed_ = 0;
    Picoseconds failedAt_ = -1;
};

// The check's nets found, each one net, and a Watch of the check added to
// the circuit.
template <class Watch>
bool placeTimingWatch(const CheckLine& check, Placement& circuit) {
    return placeNetWatch<Watch>(check, circuit, detailOf<TimingCheckLine>(check).nets, "a timing check reads one net");
}

}  // namespace velmo::testbench
