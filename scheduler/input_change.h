// An input change of the part: the serial engines, then EI_INPUT.
#pragma once

#include "buses/bus_slaves.h"
#include "program/runtime.h"

namespace velmo {

// The work of one input change (inside the bracket in analogue mode).
bool handleInputChange(Runtime& rt, BusSlaves& buses);

}  // namespace velmo
