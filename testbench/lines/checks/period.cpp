// .check period NET [RISING|FALLING] [MIN=T] [MAX=T] [FROM T1] [TO T2]
// .check freq NET [MIN=F] [MAX=F] [FROM T1] [TO T2]
// Every period between two edges of one direction (rising by default;
// freq, rising to rising, its inverse) within the bounds.
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/timing_check.h"

namespace velmo::testbench {

namespace {

bool readPeriodNet(BenchLine& line, TimingCheckLine& c) {
    c.edge = CheckEdge::Rising;
    return readTimedNet(line, c);
}

bool readPeriod(BenchLine& line, BenchFile& bench, CheckLine& check) {
    TimingCheckLine c;
    if (!readPeriodNet(line, c)) return false;
    if (!line.atEnd() && (line.peek().is("rising") || line.peek().is("falling")))
        if (!readEdge(line, c.edge, "the edge")) return false;
    return readBounds(line, bench, check, c, true);
}

bool readFreq(BenchLine& line, BenchFile& bench, CheckLine& check) {
    TimingCheckLine c;
    return readPeriodNet(line, c) && readBounds(line, bench, check, c, false);
}

template <bool frequency>
class PeriodCheck final : public TimingWatch {
public:
    using TimingWatch::TimingWatch;

private:
    void edge(NetId, bool rise, Picoseconds now) override {
        if (!edgeFits(c_.edge, rise)) return;
        if (last_ >= 0)
            judge(frequency ? 1e12 / static_cast<double>(now - last_) : static_cast<double>(now - last_), now);
        last_ = now;
    }
    std::string what() const override { return std::string(frequency ? "frequency" : "period") + " of " + nets_[0].name; }
    std::string quantity(double value) const override {
        return frequency ? plainQuantity(value, "Hz") : TimingWatch::quantity(value);
    }
};

}  // namespace

const CheckKind periodCheck = {"period", ".check period NET [RISING|FALLING] [MIN=T] [MAX=T] [FROM T1] [TO T2]",
    "Every period of the net, between two edges of one direction (rising by default), lies within the bounds.",
    readPeriod, placeTimingWatch<PeriodCheck<false>>};
const CheckKind freqCheck = {"freq", ".check freq NET [MIN=F] [MAX=F] [FROM T1] [TO T2]",
    "The frequency of every period of the net, rising edge to rising edge, lies within the bounds.", readFreq,
    placeTimingWatch<PeriodCheck<true>>};

}  // namespace velmo::testbench
