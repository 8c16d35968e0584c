// What a placed part must provide for a compiled script: its digital pins,
// analogue pins, supply pins, the properties the script reads, its CONTROL
// buses and the serial bus pins. `velmo check --interface` prints it so that
// a part author can make the part in the library maker to match.
#pragma once

#include <string>
#include <vector>

#include "velmo/script_analysis.h"

namespace velmo::tool {

// One line per item, without indentation, in this order: pins (pin-number
// order, CONTROL bus pins included), nodes with their roles, power pins,
// properties, controls, bus blocks.
std::vector<std::string> describeInterface(const ScriptInterface& part);

}  // namespace velmo::tool
