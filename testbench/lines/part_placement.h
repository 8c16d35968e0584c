// A part line in the circuit: its script read once for every part of the
// same script and properties, its pins on nets (NODE pins on analogue
// nodes), its CONTROL buses driven with the .control settings, and the
// pins that .opendrain and .opensource name.
#pragma once

#include "testbench/circuit/placement.h"

namespace velmo::testbench {

bool placePartLine(const ParsedLine& line, Placement& circuit);
// .opendrain / .opensource: a pin of a part line, before the parts are placed.
bool placePinMode(const ParsedLine& line, Placement& circuit);
// .control: its part has taken it; a setting of no part is refused.
bool placeControlLine(const ParsedLine& line, Placement& circuit);

}  // namespace velmo::testbench
