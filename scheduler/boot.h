// The boot of a script: start values, RANDOM seed, serial engines, EI_BOOT.
#pragma once

#include "buses/bus_slaves.h"
#include "program/runtime.h"

namespace velmo {

// Boots the program and the part's bus slaves and delivers EI_BOOT; false
// with rt.runError set when a property value, a default value or the boot
// run fails.
bool bootProgram(Runtime& rt, BusSlaves& buses);

}  // namespace velmo
