// For the benchmarks that play parts in the bench's circuit: the parts'
// log lines and traces go nowhere, so that printing costs nothing in the
// figures.
#pragma once

#include <string>

#include "testbench/circuit/bench_part.h"

namespace velmo::benchmarks {

class QuietParts final : public testbench::PartObserver {
public:
    void partMessage(const testbench::BenchPart&, Kind, const std::string&) override {}
    void partTrace(const testbench::BenchPart&, const std::string&) override {}
};

}  // namespace velmo::benchmarks
