// .check delay FROM_NET RISING|FALLING|EDGE TO_NET RISING|FALLING|EDGE
//   [MIN=T] [MAX=T] [FROM T1] [TO T2]: every edge of FROM_NET with the
// first edge of TO_NET after it (the propagation delay) within the bounds.
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/timing_check.h"

namespace velmo::testbench {

namespace {

bool readDelay(BenchLine& line, BenchFile& bench, CheckLine& check) {
    TimingCheckLine c;
    NameWord from, to;
    if (!readNet(line, from, "the net the delay starts on") || !readEdge(line, c.edge, "its edge") ||
        !readNet(line, to, "the net the delay ends on") || !readEdge(line, c.toEdge, "its edge"))
        return false;
    c.nets = {std::move(from), std::move(to)};
    return readBounds(line, bench, check, c, true);
}

class DelayCheck final : public TimingWatch {
public:
    using TimingWatch::TimingWatch;

private:
    // An edge of FROM that no TO edge answers before the next is left out.
    void edge(NetId net, bool rise, Picoseconds now) override {
        if (net == nets_[0].nets.front() && edgeFits(c_.edge, rise)) {
            last_ = now;   // the latest FROM edge not yet answered
        } else if (net == nets_[1].nets.front() && edgeFits(c_.toEdge, rise) && last_ >= 0) {
            judge(static_cast<double>(now - last_), now);
            last_ = -1;
        }
    }
    std::string what() const override { return "delay from " + nets_[0].name + " to " + nets_[1].name; }
};

}  // namespace

const CheckKind delayCheck = {"delay",
    ".check delay FROM_NET RISING|FALLING|EDGE TO_NET RISING|FALLING|EDGE [MIN=T] [MAX=T] [FROM T1] [TO T2]",
    "Every edge of FROM_NET with the first edge of TO_NET after it, the propagation delay, lies within the bounds.",
    readDelay, placeTimingWatch<DelayCheck>};

}  // namespace velmo::testbench
