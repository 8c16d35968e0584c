/*
 * Turns two kinds of trouble on nets into short text. The kernel reports a net's first fight while
 * updating, and the record made then is kept for later lookup by net. The other path starts from
 * the nets still changing and searches the parts' pins for them. Both shorten their lists the same
 * way.
 */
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
    // " and " comes only before the true last item: three give "a, b and c", six give "a, b, c, d
    // and 2 more".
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
        // Weaker drivers lost and are left out; one driving undefined at the winning strength is
        // listed with x.
        if (value.strength == winning && value.level != Level::Floating)
            drivers.push_back(kernel.driverOwner(d) + " drives " + vcdChar(value.level));
    }
    // Taken before the push, the size is the new record's index.
    byNet_.emplace(net, fights_.size());
    fights_.push_back({net, kernel.now(), listed(drivers)});
    if (onFight) onFight(fights_.back());
}

// Null if the net never fought; a later fight may move the records and invalidate the pointer.
const DriveFight* DriveFights::fightOn(NetId net) const {
    const auto found = byNet_.find(net);
    return found == byNet_.end() ? nullptr : &fights_[found->second];
}

std::string stillChangingText(const Kernel& kernel, const std::vector<std::unique_ptr<BenchPart>>& parts) {
    const std::vector<NetId> nets = kernel.netsStillChanging();
    std::map<NetId, std::vector<std::string>> partsOn;
    // Makes an empty entry, so the lookup below tells changing nets from others.
    for (NetId n : nets) partsOn[n];
    for (const auto& part : parts)
        for (const BenchPin& pin : part->pins()) {
            const auto found = partsOn.find(pin.net());
            // A part's pins are visited together, so comparing with the last name is enough to
            // avoid repeats.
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
