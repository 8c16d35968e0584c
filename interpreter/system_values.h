// Values that are computed when read instead of stored: pins, node
// voltages, output ramps, RANDOM, the calendar fields and the CONTROL knobs.
#pragma once

#include <cstdint>

#include "interpreter/runtime.h"

namespace velmo {

// The level of a pin with its previous level, as a pin reading.
void readPinValue(Runtime& rt, int32_t pin, Value& out);
// A pin's level alone: 1 when high, else 0.
bool pinIsHigh(Runtime& rt, int32_t pin);
// The value of a variable of a computed class (Time, Random, TdScale, Node,
// DateField, Control).
double computedValue(Runtime& rt, const Variable& var);
// Advances RANDOM and returns the new value, 1 ... 32768.
uint32_t nextRandom(Runtime& rt);
// SEED: the state that makes the sequence start from `x`.
uint32_t seedFor(double x);

}  // namespace velmo
