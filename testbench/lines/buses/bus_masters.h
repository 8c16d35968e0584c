// Places the bench file's bus masters (I2C and SPI masters, UART ports) on
// the circuit, with one check for each line that expects something of the
// part: every I2C transaction, every SPI transfer with miso [...], every
// UART expect line.
#pragma once

#include "testbench/circuit/placement.h"

namespace velmo::testbench {

// Each master's nets are made when the bench has none of that name yet.
// The masters log through the circuit's observer
// (PartObserver::elementMessage); their checks join the circuit's, which
// are judged in bench order.
bool placeI2cMaster(const ParsedLine& line, Placement& circuit);
bool placeSpiMaster(const ParsedLine& line, Placement& circuit);
bool placeUartPort(const ParsedLine& line, Placement& circuit);

}  // namespace velmo::testbench
