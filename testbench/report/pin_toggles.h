// For the report: the part pins whose nets never changed level after the
// run's first instant, so that a bench that passes without ever moving an
// input (or seeing an output move) says so. Only a run with a report
// watches its nets this way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testbench/circuit/bench_part.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class PinToggles final : public NetWatcher {
public:
    // Watches every net a pin of `parts` is on.
    void watch(Kernel& kernel, const std::vector<std::unique_ptr<BenchPart>>& parts);
    void netChanged(Kernel& kernel, NetId net, Level before) override;
    // "XU1.EN (en)" for each pin whose net never toggled, in bench order.
    std::vector<std::string> untoggled(const Kernel& kernel, const std::vector<std::unique_ptr<BenchPart>>& parts) const;

private:
    std::vector<char> watched_, toggled_;   // per net
};

}  // namespace velmo::testbench
