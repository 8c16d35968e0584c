/*
 * Turns stimulus lines, pulls and control settings into drives queued on the kernel. Clocks and
 * step lists become elements that queue a little work at a time and wake themselves for the rest,
 * while pulls and controls queue everything when placed. Each net gets a driver of its own for
 * each placement, and stimulusDrive() decides how a stimulus level appears on it. Stimulus steps
 * take their nets most significant first, control codes least significant first.
 */
#include "testbench/circuit/stimuli.h"

#include <cmath>

namespace velmo::testbench {

namespace {

// `bit` is a mask, not an index. Undefined wins over floating, and both win over the value bit.
Level bitLevel(const LevelValue& v, uint64_t bit) {
    if (v.undefinedBits & bit) return Level::Undefined;
    if (v.floatingBits & bit) return Level::Floating;
    return (v.bits & bit) ? Level::High : Level::Low;
}

// A clock: one wake-up per edge, each queueing the edge's drive at once.
class Clock final : public Element {
public:
    Clock(Kernel& kernel, const StimulusLine& line, DriverId driver)
        : driver_(driver), drive_(line.drive), period_(line.period), highTime_(line.highTime),
          delay_(line.delay), count_(line.count), initial_(line.initial) {
        order = line.line;
        kernel.drive(driver_, stimulusDrive(drive_, initial_), 0);
        kernel.wakeAt(delay_, this, 0);
    }

    // Tag: the number of the edge, counted from 0 at DELAY.
    void wake(Kernel& kernel, int64_t edge) override {
        const int64_t period = edge / 2;
        // A negative count runs without limit. A count of 3 drives edges 0 to 5 and stops at edge
        // 6, which leaves the clock at its initial level.
        if (count_ >= 0 && period >= count_) return;
        // INIT=0 starts with the rise, INIT=1 with the fall.
        const bool first = edge % 2 == 0;
        const Level level = (initial_ == Level::Low) == first ? Level::High : Level::Low;
        kernel.drive(driver_, stimulusDrive(drive_, level), kernel.now());
        // The first part of a period is the one away from the initial level. With a period of 10
        // and a high time of 3, INIT=0 stays high for 3 before falling, and INIT=1 stays low for 7
        // before rising.
        const Picoseconds firstPart = initial_ == Level::Low ? highTime_ : period_ - highTime_;
        // No edge past the end of time.
        if (period + 1 > (kEndOfTime - delay_) / period_) return;
        // The next period is counted from DELAY: with a delay of 5 and a period of 10, edge 2
        // falls at 15.
        const Picoseconds next = first ? kernel.now() + firstPart : delay_ + (period + 1) * period_;
        kernel.wakeAt(next, this, edge + 1);
    }

private:
    DriverId driver_;
    StimulusDrive drive_;
    Picoseconds period_, highTime_, delay_;
    int64_t count_;
    Level initial_;
};

// A list of timed values, one step queued ahead: a million-step pattern on
// a 64-net bus holds its steps, not 64 million queued drives.
class Steps final : public Element {
public:
    Steps(Kernel& kernel, const StimulusLine& line, std::vector<DriverId> drivers)
        : steps_(line.steps), drive_(line.drive), drivers_(std::move(drivers)) {
        order = line.line;
        queue(kernel, 0);
    }

    // Tag: the step now due; the next one is queued.
    void wake(Kernel& kernel, int64_t step) override { queue(kernel, static_cast<size_t>(step) + 1); }

private:
    void queue(Kernel& kernel, size_t step) {
        // Ends the chain: with no wake-up queued, the last values stay. An empty list queues
        // nothing at all.
        if (step >= steps_.size()) return;
        const auto& [at, value] = steps_[step];
        const size_t width = drivers_.size();
        // The first net takes the top bit: on four nets the masks are 8, 4, 2 and 1. The 64-bit
        // mask limits a bus to 64 nets.
        for (size_t k = 0; k < width; ++k)
            kernel.drive(drivers_[k], stimulusDrive(drive_, bitLevel(value, uint64_t{1} << (width - 1 - k))), at);
        // Wakes at this step's own time to queue the following one, so the steps have to be in
        // time order.
        kernel.wakeAt(at, this, static_cast<int64_t>(step));
    }

    std::vector<std::pair<Picoseconds, LevelValue>> steps_;
    StimulusDrive drive_;
    std::vector<DriverId> drivers_;
};

}  // namespace

Drive stimulusDrive(StimulusDrive drive, Level level) {
    if (level == Level::Floating) return Drive::released();
    switch (drive) {
    case StimulusDrive::Strong: return Drive::strong(level);
    case StimulusDrive::Weak: return Drive::weak(level);
    // An open drain only pulls low and lets go for high; open source is the mirror image. An
    // undefined level is driven strongly by both.
    case StimulusDrive::OpenDrain: return level == Level::High ? Drive::released() : Drive::strong(level);
    case StimulusDrive::OpenSource: return level == Level::Low ? Drive::released() : Drive::strong(level);
    }
    return Drive::released();
}

// The elements give the kernel their own address for wake-ups, so the caller must keep the result
// alive while the kernel runs. A clock uses only the first net and needs at least one.
std::unique_ptr<Element> placeStimulus(Kernel& kernel, const StimulusLine& line, const std::vector<NetId>& nets,
                                       const std::string& owner) {
    std::vector<DriverId> drivers;
    for (NetId net : nets) drivers.push_back(kernel.addDriver(net, owner));
    if (line.kind == StimulusLine::Kind::Clock) return std::make_unique<Clock>(kernel, line, drivers.front());
    return std::make_unique<Steps>(kernel, line, std::move(drivers));
}

void placePull(Kernel& kernel, NetId net, Level level, const std::string& owner) {
    kernel.drive(kernel.addDriver(net, owner), Drive::weak(level), 0);
}

uint64_t controlCode(double value, double min, double max, int width) {
    const double top = std::ldexp(1.0, width) - 1;
    // Written as a negation so that a NaN limit also gives 0, like an empty or reversed range,
    // before the division.
    if (!(max > min)) return 0;
    // With 8 bits over 0 to 5, top is 255, and 2.5 gives 127.5, which rounds to 128. Values
    // outside the range are clamped to 0 or top before the conversion to an integer.
    const double code = std::round((value - min) / (max - min) * top);
    return code <= 0 ? 0 : code >= top ? static_cast<uint64_t>(top) : static_cast<uint64_t>(code);
}

void placeControl(Kernel& kernel, const std::vector<NetId>& bits, const std::vector<ControlSetting>& settings,
                  const std::string& owner) {
    std::vector<DriverId> drivers;
    for (NetId net : bits) drivers.push_back(kernel.addDriver(net, owner));
    // Bit i of the code goes to net i: code 6 on three nets drives low, high, high. Code bits
    // beyond the last net are ignored.
    for (const ControlSetting& s : settings)
        for (size_t i = 0; i < drivers.size(); ++i)
            kernel.drive(drivers[i], Drive::strong((s.code >> i) & 1 ? Level::High : Level::Low), s.at);
}

}  // namespace velmo::testbench
