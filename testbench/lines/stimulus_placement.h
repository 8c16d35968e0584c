// A stimulus line in the circuit (.level, .clock, .pattern, .pulse): its
// values on its net or bus, with what a bench may ask of a clock.
#pragma once

#include "testbench/circuit/placement.h"

namespace velmo::testbench {

bool placeStimulusLine(const ParsedLine& line, Placement& circuit);

}  // namespace velmo::testbench
