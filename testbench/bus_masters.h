// Places the bench file's bus masters (I2C and SPI masters, UART ports) on
// the circuit, with one check for each line that expects something of the
// part: every I2C transaction, every SPI transfer with miso [...], every
// UART expect line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testbench/bench_file.h"
#include "testbench/bench_part.h"
#include "testbench/checks.h"
#include "testbench/kernel.h"

namespace velmo::testbench {

struct BusMasters {
    std::vector<std::unique_ptr<Element>> elements;
    std::vector<std::unique_ptr<BenchCheck>> checks;   // in bench order
    std::unique_ptr<class BusReport> report;
};

// `net` gives the net of a name, making it when the bench has none yet.
// The masters log through `observer` (PartObserver::elementMessage).
void placeBusMasters(const BenchFile& bench, Kernel& kernel, const std::function<NetId(const std::string&)>& net,
                     PartObserver& observer, BusMasters& masters);

}  // namespace velmo::testbench
