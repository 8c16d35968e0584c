// .check setup DATA CLK RISING|FALLING T [FROM T1] [TO T2]: DATA's last
// change at least T before each CLK edge.
// .check hold DATA CLK RISING|FALLING T [FROM T1] [TO T2]: every change of
// DATA at least T after the CLK edge before it.
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/timing_check.h"

namespace velmo::testbench {

namespace {

template <bool setup>
bool readSetupHold(BenchLine& line, BenchFile& bench, CheckLine& check) {
    TimingCheckLine c;
    NameWord data, clock;
    Picoseconds t = 0;
    if (!readNet(line, data, "the data net") || !readNet(line, clock, "the clock net") ||
        !readEdge(line, c.edge, "its edge") || !line.time(t, setup ? "the setup time" : "the hold time"))
        return false;
    c.nets = {std::move(data), std::move(clock)};
    c.least = static_cast<double>(t);
    return keepTiming(line, bench, check, c);
}

// nets_[0] is DATA: any change of its level is a change; on CLK only the
// edge named counts.
template <bool setup>
class SetupHoldCheck final : public TimingWatch {
public:
    using TimingWatch::TimingWatch;

private:
    void edge(NetId net, bool rise, Picoseconds now) override {
        if (net == nets_[0].nets.front()) {
            if (!setup && last_ >= 0) {
                judge(static_cast<double>(now - last_), now);
                last_ = -1;
            }
            fell_ = now;   // DATA's last change
        } else if (edgeFits(c_.edge, rise)) {
            if (setup) {
                if (fell_ >= 0) judge(static_cast<double>(now - fell_), now);
            } else {
                last_ = now;   // the edge DATA must hold still after
            }
        }
    }
    std::string what() const override {
        return std::string(setup ? "setup" : "hold") + " of " + nets_[0].name + " to " + nets_[1].name;
    }
};

}  // namespace

const CheckKind setupCheck = {"setup", ".check setup DATA CLK RISING|FALLING T [FROM T1] [TO T2]",
    "DATA's last change comes at least T before each edge of CLK.", readSetupHold<true>,
    placeTimingWatch<SetupHoldCheck<true>>};
const CheckKind holdCheck = {"hold", ".check hold DATA CLK RISING|FALLING T [FROM T1] [TO T2]",
    "Every change of DATA comes at least T after the edge of CLK before it.", readSetupHold<false>,
    placeTimingWatch<SetupHoldCheck<false>>};

}  // namespace velmo::testbench
