#include "testbench/report/checks.h"

#include <optional>

#include "testbench/report/time_text.h"
#include "testbench/report/log_pattern.h"

namespace velmo::testbench {

namespace {

uint64_t widthMask(size_t width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

LevelValue read(const Kernel& kernel, const std::vector<NetId>& nets) {
    LevelValue v;
    const size_t width = nets.size();
    for (size_t k = 0; k < width; ++k) {
        const uint64_t bit = uint64_t{1} << (width - 1 - k);
        switch (kernel.level(nets[k])) {
        case Level::High: v.bits |= bit; break;
        case Level::Low: break;
        case Level::Undefined: v.undefinedBits |= bit; break;
        case Level::Floating: v.floatingBits |= bit; break;
        }
    }
    return v;
}

bool sameValue(const LevelValue& expected, const LevelValue& actual, size_t width) {
    const uint64_t mask = widthMask(width);
    const uint64_t x = expected.undefinedBits & mask, z = expected.floatingBits & mask & ~x;
    const uint64_t defined = mask & ~x & ~z;
    return (actual.undefinedBits & mask) == x && (actual.floatingBits & mask & ~actual.undefinedBits) == z &&
           ((actual.bits ^ expected.bits) & defined) == 0;
}

// " (driven by A and B)" for the first undefined net among `nets`: who
// fights over it. Nothing for a floating net, which nobody drives.
std::string driversOfUndefined(const Kernel& kernel, const std::vector<NetId>& nets) {
    for (NetId net : nets) {
        if (kernel.level(net) != Level::Undefined) continue;
        std::vector<std::string> owners;
        for (DriverId d = 0; d < static_cast<DriverId>(kernel.driverCount()); ++d)
            if (kernel.driverNet(d) == net && kernel.driverValue(d).strength == kernel.state(net).strength)
                owners.push_back(kernel.driverOwner(d));
        // A net that thousands of stimuli fight over names the first few.
        constexpr size_t kNamed = 4;
        const size_t named = owners.size() > kNamed ? kNamed : owners.size();
        std::string text;
        for (size_t i = 0; i < named; ++i)
            text += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
        if (owners.size() > named) text += " and " + std::to_string(owners.size() - named) + " more";
        return owners.empty() ? std::string() : " (driven by " + text + ")";
    }
    return {};
}

std::string window(Picoseconds from, Picoseconds to) {
    return "from " + formatTime(from) + " to " + formatTime(to);
}

// .check AT T NAME=VALUE...: samples every target once the instant settled.
class ValueCheck final : public BenchCheck, public Element {
public:
    ValueCheck(Kernel& kernel, const CheckLine& c, std::vector<CheckTarget> targets)
        : kernel_(kernel), at_(c.at), targets_(std::move(targets)) {
        line = c.line;
        for (const auto& [name, value] : c.values) expected_.push_back(value);
        kernel.sampleAt(at_, this, 0);
    }
    void wake(Kernel&, int64_t) override {
        for (const CheckTarget& t : targets_) actual_.push_back(read(kernel_, t.nets));
    }
    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        std::string names, wanted, seen;
        bool ok = actual_.size() == targets_.size();
        for (size_t i = 0; i < targets_.size(); ++i) {
            const size_t width = targets_[i].nets.size();
            if (i > 0) names += ", ", wanted += ", ", seen += ", ";
            names += targets_[i].name;
            wanted += valueText(expected_[i], width, expected_[i].radix);
            if (i < actual_.size()) {
                seen += valueText(actual_[i], width, expected_[i].radix);
                ok = ok && sameValue(expected_[i], actual_[i], width);
            }
        }
        v.passed = ok;
        v.what = names + " at " + formatTime(at_);
        v.expected = wanted;
        v.actual = actual_.empty() ? "nothing: the run stopped at " + formatTime(reached) : seen;
        return v;
    }

private:
    Kernel& kernel_;
    Picoseconds at_;
    std::vector<CheckTarget> targets_;
    std::vector<LevelValue> expected_;
    std::vector<LevelValue> actual_;
};

// .check DEFINED: every net 0 or 1 once each instant in the window settled.
class DefinedCheck final : public BenchCheck, public Element, public NetWatcher {
public:
    DefinedCheck(Kernel& kernel, const CheckLine& c, std::vector<CheckTarget> nets, Picoseconds stop)
        : from_(c.from), to_(c.to < stop ? c.to : stop), nets_(std::move(nets)) {
        line = c.line;
        for (const CheckTarget& t : nets_)
            for (NetId n : t.nets) kernel.watch(n, this);
        kernel.sampleAt(from_, this, 0);
    }
    void netChanged(Kernel& kernel, NetId, Level) override {
        const Picoseconds now = kernel.now();
        if (now > from_ && now <= to_ && !failed_ && requested_ != now) {
            requested_ = now;
            kernel.sampleAt(now, this, 0);
        }
    }
    void wake(Kernel& kernel, int64_t) override {
        if (failed_) return;
        for (const CheckTarget& t : nets_) {
            const LevelValue v = read(kernel, t.nets);
            if ((v.undefinedBits | v.floatingBits) != 0) {
                failed_ = true;
                failTime_ = kernel.now();
                failName_ = t.name;
                failValue_ = valueText(v, t.nets.size());
                failDrivers_ = driversOfUndefined(kernel, t.nets);
                return;
            }
        }
        sampled_ = true;
    }
    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        std::string names;
        for (const CheckTarget& t : nets_) names += (names.empty() ? "" : ", ") + t.name;
        v.what = names + " defined " + window(from_, to_);
        v.expected = "0 or 1 throughout";
        if (failed_) {
            v.actual = failName_ + " = " + failValue_ + " at " + formatTime(failTime_) + failDrivers_;
        } else if (!sampled_ || reached < to_) {
            v.actual = "nothing: the run stopped at " + formatTime(reached);
        } else {
            v.passed = true;
        }
        return v;
    }

private:
    Picoseconds from_, to_;
    std::vector<CheckTarget> nets_;
    bool sampled_ = false, failed_ = false;
    Picoseconds requested_ = -1;   // the instant a sample is already asked for
    Picoseconds failTime_ = 0;
    std::string failName_, failValue_, failDrivers_;
};

// .check EDGES: counts 0 -> 1 and 1 -> 0 changes in the window.
class EdgeCheck final : public BenchCheck, public NetWatcher {
public:
    EdgeCheck(Kernel& kernel, const CheckLine& c, CheckTarget net, Picoseconds stop)
        : edge_(c.edge), wanted_(c.edges), from_(c.from), to_(c.to < stop ? c.to : stop), net_(std::move(net)) {
        line = c.line;
        kernel.watch(net_.nets.front(), this);
    }
    void netChanged(Kernel& kernel, NetId net, Level before) override {
        const Picoseconds now = kernel.now();
        if (now < from_ || now > to_) return;
        const Level after = kernel.level(net);
        const bool rise = before == Level::Low && after == Level::High;
        const bool fall = before == Level::High && after == Level::Low;
        if ((rise && edge_ != CheckLine::Edge::Falling) || (fall && edge_ != CheckLine::Edge::Rising)) ++seen_;
    }
    CheckVerdict verdict(Picoseconds reached) const override {
        static const char* const kinds[] = {"rising", "falling", ""};
        CheckVerdict v;
        const std::string kind = kinds[static_cast<int>(edge_)];
        v.what = (kind.empty() ? "" : kind + " ") + "edges of " + net_.name + " " + window(from_, to_);
        v.expected = std::to_string(wanted_);
        v.actual = std::to_string(seen_);
        if (reached < to_) v.actual += " (the run stopped at " + formatTime(reached) + ")";
        v.passed = seen_ == wanted_ && reached >= to_;
        return v;
    }

private:
    CheckLine::Edge edge_;
    int64_t wanted_;
    Picoseconds from_, to_;
    CheckTarget net_;
    int64_t seen_ = 0;
};

// .check LOG: a line of any part, exact or by pattern, at / before / after.
// Decided as the lines come: the first line that fits passes it.
class LogCheck final : public BenchCheck {
public:
    explicit LogCheck(const CheckLine& c) : c_(c), pattern_(c.pattern ? c.logText : std::string()) { line = c.line; }
    bool readsLog() const override { return true; }
    void logged(const LogEntry& e) override {
        if (passed_) return;
        const bool text = c_.pattern ? pattern_.matches(e.text) : e.text == c_.logText;
        if (!text) return;
        const bool time = c_.when == CheckLine::When::Any || (c_.when == CheckLine::When::At && e.time == c_.time) ||
                          (c_.when == CheckLine::When::Before && e.time < c_.time) ||
                          (c_.when == CheckLine::When::After && e.time > c_.time);
        if (time) passed_ = true;
        else if (!closest_) closest_ = e.time;
    }
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        static const char* const whens[] = {"", " at ", " before ", " after "};
        const std::string when = c_.when == CheckLine::When::Any ? "" : whens[static_cast<int>(c_.when)] + formatTime(c_.time);
        v.what = std::string("log ") + (c_.pattern ? "matching " : "") + "\"" + c_.logText + "\"" + when;
        v.passed = passed_;
        if (passed_) return v;
        v.expected = "such a line" + when;
        v.actual = closest_ ? "it at " + formatTime(*closest_) : "no such line";
        return v;
    }

private:
    CheckLine c_;
    LogPattern pattern_;
    bool passed_ = false;
    std::optional<Picoseconds> closest_;   // a line with the right text at the wrong time
};

}  // namespace

std::unique_ptr<BenchCheck> makeValueCheck(Kernel& kernel, const CheckLine& line, std::vector<CheckTarget> targets) {
    return std::make_unique<ValueCheck>(kernel, line, std::move(targets));
}
std::unique_ptr<BenchCheck> makeDefinedCheck(Kernel& kernel, const CheckLine& line, std::vector<CheckTarget> nets,
                                             Picoseconds stop) {
    return std::make_unique<DefinedCheck>(kernel, line, std::move(nets), stop);
}
std::unique_ptr<BenchCheck> makeEdgeCheck(Kernel& kernel, const CheckLine& line, CheckTarget net, Picoseconds stop) {
    return std::make_unique<EdgeCheck>(kernel, line, std::move(net), stop);
}
std::unique_ptr<BenchCheck> makeLogCheck(const CheckLine& line) { return std::make_unique<LogCheck>(line); }

std::string valueText(const LevelValue& value, size_t width, int radix) {
    const uint64_t mask = widthMask(width);
    const uint64_t x = value.undefinedBits & mask, z = value.floatingBits & mask & ~x;
    if (width == 1) return x ? "x" : z ? "z" : (value.bits & 1) ? "1" : "0";
    std::string digits;
    if ((x | z) == 0 && radix == 10) return std::to_string(value.bits & mask);
    if ((x | z) == 0 && radix == 16) {
        // As many digits as the bus has: 0x05 on eight nets.
        for (size_t i = (width + 3) / 4; i-- > 0;) digits.push_back("0123456789ABCDEF"[(value.bits >> (4 * i)) & 15]);
        return "0x" + digits;
    }
    for (size_t i = width; i-- > 0;) {
        const uint64_t b = uint64_t{1} << i;
        digits.push_back(x & b ? 'x' : z & b ? 'z' : value.bits & b ? '1' : '0');
    }
    return "0b" + digits;
}

}  // namespace velmo::testbench
