// Places the bench file's bus masters (I2C and SPI masters, UART ports) on
// the circuit, with one check for each line that expects something of the
// part: every I2C transaction, every SPI transfer with miso [...], every
// UART expect line.
#pragma once

#include <functional>
#include <string>

#include "testbench/bench_circuit.h"
#include "testbench/bench_file.h"
#include "testbench/bench_part.h"

namespace velmo::testbench {

// `net` gives the net of a name, making it when the bench has none yet.
// The masters log through `observer` (PartObserver::elementMessage); their
// checks join the circuit's, in bench order.
void placeBusMasters(const BenchFile& bench, const std::function<NetId(const std::string&)>& net,
                     PartObserver& observer, BenchCircuit& circuit);

}  // namespace velmo::testbench
