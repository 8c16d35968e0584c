// Trial evaluations for the analogue step control.
#pragma once

#include "program/runtime.h"

namespace velmo {

// Evaluates the script at time x from the committed state, as an accept at
// x would, and leaves the present state exactly as it found it. The output
// values at x land in rt.analogue().trialValues; `changed`, when given, tells whether
// the evaluation would drive a pin to a code it does not hold now. False
// when analogue mode has not started or the evaluation failed.
bool trialRun(Runtime& rt, double x, bool* changed);

}  // namespace velmo
