#include "testbench/circuit/drive_fights.h"

#include <algorithm>
#include <map>

#include "testbench/circuit/bench_part.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// A net that thousands of drivers fight over, or an instant where
// thousands of nets keep changing, names the first few.
constexpr size_t kNamed = 4;

std::string listed(const std::vector<std::string>& items) {
    const size_t named = std::min(items.size(), kNamed);
    std::string text;
    for (size_t i = 0; i < named; ++i) text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    if (items.size() > named) text += " and " + std::to_string(items.size() - named) + " more";
    return text;
}

}  // namespace

void DriveFights::driversFight(Kernel& kernel, NetId net) {
    const Strength winning = kernel.state(net).strength;
    std::vector<std::string> drivers;
    for (DriverId d : kernel.driversOf(net)) {
        const Drive value = kernel.driverValue(d);
        if (value.strength == winning && value.level != Level::Floating)
            drivers.push_back(kernel.driverOwner(d) + " drives " + vcdChar(value.level));
    }
    byNet_.emplace(net, fights_.size());
    fights_.push_back({net, kernel.now(), listed(drivers)});
    if (onFight) onFight(fights_.back());
}

const DriveFight* DriveFights::fightOn(NetId net) const {
    const auto found = byNet_.find(net);
    return found == byNet_.end() ? nullptr : &fights_[found->second];
}

namespace {

class NoConflictCheck final : public BenchCheck {
public:
    NoConflictCheck(const Kernel& kernel, const DriveFights& fights, const CheckLine& c,
                    std::vector<CheckTarget> targets)
        : kernel_(kernel), fights_(fights), targets_(std::move(targets)) {
        line = c.line;
    }
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        std::vector<std::string> names;
        for (const CheckTarget& t : targets_) names.push_back(t.name);
        v.what = "no drivers fight on ";
        for (size_t i = 0; i < names.size(); ++i) v.what += (i == 0 ? "" : ", ") + names[i];
        for (const CheckTarget& t : targets_)
            for (NetId net : t.nets) {
                const DriveFight* f = fights_.fightOn(net);
                if (f == nullptr) continue;
                const uint32_t times = kernel_.fights(net);
                v.expected = "none";
                v.actual = kernel_.netName(net) + " at " + formatTime(f->first) + " (" + f->drivers + ")" +
                           (times > 1 ? ", " + std::to_string(times) + " times in all" : std::string());
                return v;
            }
        v.passed = true;
        return v;
    }

private:
    const Kernel& kernel_;
    const DriveFights& fights_;
    std::vector<CheckTarget> targets_;
};

}  // namespace

std::unique_ptr<BenchCheck> makeNoConflictCheck(const Kernel& kernel, const DriveFights& fights,
                                                const CheckLine& line, std::vector<CheckTarget> targets) {
    return std::make_unique<NoConflictCheck>(kernel, fights, line, std::move(targets));
}

std::string stillChangingText(const Kernel& kernel, const std::vector<std::unique_ptr<BenchPart>>& parts) {
    const std::vector<NetId> nets = kernel.netsStillChanging();
    std::map<NetId, std::vector<std::string>> partsOn;
    for (NetId n : nets) partsOn[n];
    for (const auto& part : parts)
        for (const BenchPin& pin : part->pins()) {
            const auto found = partsOn.find(pin.net());
            if (found != partsOn.end() && (found->second.empty() || found->second.back() != part->name()))
                found->second.push_back(part->name());
        }
    std::vector<std::string> items;
    for (NetId n : nets) {
        const std::vector<std::string>& on = partsOn[n];
        items.push_back(kernel.netName(n) + (on.empty() ? std::string() : " (" + listed(on) + ")"));
    }
    return listed(items);
}

}  // namespace velmo::testbench
