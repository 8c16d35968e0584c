// Assignment: distributing a value over the cells a target names, and
// storing one value into one cell by the variable's class.
#pragma once

#include <cstdint>

#include "interpreter/runtime.h"

namespace velmo {

// AFTER / AT of an assignment. AFTER: t1 delays high-going drives, t2 the
// low-going and floating ones. AT: t1 is the absolute time.
struct Timing {
    TimingMode mode = TimingMode::None;   // Relative: AFTER; Absolute: AT
    double t1 = 0;
    double t2 = 0;
};

// Assigns to `target` (an Expr::Var) from `source`, or from `ready` when it
// is given (READ); false after reporting an error at `line`.
bool assign(Runtime& rt, const Expr& target, const Expr* source, const Value* ready,
            const Timing& timing, int32_t line);
// Assigns the plain number `x` to `target`, an Expr::Var without an index
// of a variable that holds no plain numbers, as assign() assigns a value
// that evaluates to it.
bool assignNumber(Runtime& rt, const Expr& target, double x, const Timing& timing, int32_t line);
bool storeElement(Runtime& rt, int32_t var, int32_t cell, const Value& value,
                  const Timing& timing, int32_t line);
// Adds a drive to the run's list; false when it is a delayed drive that
// would pass the limit on pending callbacks.
bool queuePinDrive(Runtime& rt, int32_t pin, DriveCode code, const Timing& timing);
// queuePinDrive, reporting at `line` when too many callbacks are pending.
bool drivePin(Runtime& rt, int32_t pin, DriveCode code, const Timing& timing, int32_t line);

}  // namespace velmo
