// .check duty NET [MIN=D] [MAX=D] [FROM T1] [TO T2]: the high time over the
// period, rising edge to rising edge, within the bounds.
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/timing_check.h"

namespace velmo::testbench {

namespace {

bool readDuty(BenchLine& line, BenchFile& bench, CheckLine& check) {
    TimingCheckLine c;
    return readTimedNet(line, c) && readBounds(line, bench, check, c, false);
}

class DutyCheck final : public TimingWatch {
public:
    using TimingWatch::TimingWatch;

private:
    void edge(NetId, bool rise, Picoseconds now) override {
        if (!rise) {
            if (last_ >= 0) fell_ = now;
            return;
        }
        if (last_ >= 0 && fell_ > last_)
            judge(static_cast<double>(fell_ - last_) / static_cast<double>(now - last_), now);
        last_ = now;
    }
    std::string what() const override { return "duty of " + nets_[0].name; }
    std::string quantity(double value) const override { return plainQuantity(value, ""); }
};

}  // namespace

const CheckKind dutyCheck = {"duty", ".check duty NET [MIN=D] [MAX=D] [FROM T1] [TO T2]",
    "The high time over the period, rising edge to rising edge, of every period of the net lies within the bounds.",
    readDuty, placeTimingWatch<DutyCheck>};

}  // namespace velmo::testbench
