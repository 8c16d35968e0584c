// The boot of a script: start values, RANDOM seed, serial engines, EI_BOOT.
#pragma once

namespace velmo {

struct PartState;

// Boots the program and the part's bus slaves and delivers EI_BOOT; false
// with the Runtime's runError set when a property value, a default value or the boot
// run fails.
bool bootProgram(PartState& part);

}  // namespace velmo
