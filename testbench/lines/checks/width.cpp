// .check width NET HIGH|LOW [MIN=T] [MAX=T] [FROM T1] [TO T2]: every
// complete high (rising to falling) or low pulse within the bounds.
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/timing_check.h"

namespace velmo::testbench {

namespace {

// HIGH or LOW is required and comes before the bounds, since readBounds takes the rest of the
// line.
bool readWidth(BenchLine& line, BenchFile& bench, CheckLine& check) {
    TimingCheckLine c;
    if (!readTimedNet(line, c)) return false;
    std::string level;
    if (!line.word(level, "HIGH or LOW")) return false;
    level = lower(level);
    if (level != "high" && level != "low") return line.fail("a width is of HIGH or LOW pulses, not '" + level + "'");
    c.high = level == "high";
    return readBounds(line, bench, check, c, true);
}

class WidthCheck final : public TimingWatch {
public:
    using TimingWatch::TimingWatch;

private:
    // An edge in the direction of c_.high opens a pulse and the opposite one closes it. For LOW, a
    // fall at 100 and a rise at 350 judge 250. Clearing last_ means a closing edge whose opening
    // fell before the window measures nothing.
    void edge(NetId, bool rise, Picoseconds now) override {
        if (rise == c_.high) {
            last_ = now;
        } else if (last_ >= 0) {
            judge(static_cast<double>(now - last_), now);
            last_ = -1;
        }
    }
    std::string what() const override { return std::string(c_.high ? "high" : "low") + " width of " + nets_[0].name; }
};

}  // namespace

const CheckKind widthCheck = {"width", ".check width NET HIGH|LOW [MIN=T] [MAX=T] [FROM T1] [TO T2]",
    "Every complete HIGH or LOW pulse of the net lies within the bounds.", readWidth, placeTimingWatch<WidthCheck>};

}  // namespace velmo::testbench
