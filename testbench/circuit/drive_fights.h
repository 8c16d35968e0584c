// Drivers that fight: the first time a net's drivers at its winning
// strength disagree (one drives low, another high), what drove it, kept
// for the run's warning and for `.check noconflict`; and the nets an
// unsettled instant kept changing, named with the parts on them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "testbench/report/checks.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class BenchPart;

struct DriveFight {
    NetId net;
    Picoseconds first;     // when it began
    std::string drivers;   // "XU1.Q drives 1, .level on line 3 drives 0"
};

class DriveFights final : public FightObserver {
public:
    void driversFight(Kernel& kernel, NetId net) override;

    // Each net's first fight, in the order they began.
    const std::vector<DriveFight>& fights() const { return fights_; }
    const DriveFight* fightOn(NetId net) const;
    // Called with each first fight as it happens (the run prints it).
    std::function<void(const DriveFight&)> onFight;

private:
    std::vector<DriveFight> fights_;
    std::unordered_map<NetId, size_t> byNet_;   // index in fights_
};

// "n (XU1), m (XU1, XU2) and 3 more": the nets an unsettled instant kept
// changing, each with the parts that have a pin on it.
std::string stillChangingText(const Kernel& kernel, const std::vector<std::unique_ptr<BenchPart>>& parts);

}  // namespace velmo::testbench
