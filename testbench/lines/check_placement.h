// A .check in the circuit: its nets and buses found, what it watches
// registered with the kernel or the analogue half, and a check that looks
// past the stop time refused.
#pragma once

#include "testbench/circuit/placement.h"

namespace velmo::testbench {

bool placeCheck(const ParsedLine& line, Placement& circuit);

}  // namespace velmo::testbench
