// A part line in the circuit: its script read once for every part of the
// same script and properties, its pins on nets (NODE pins on analogue
// nodes, open-drain or open-source where .opendrain and .opensource say),
// and its CONTROL buses driven with the .control settings.
#pragma once

#include "testbench/circuit/placement.h"

namespace velmo::testbench {

bool placePartLine(const ParsedLine& line, Placement& circuit);

}  // namespace velmo::testbench
