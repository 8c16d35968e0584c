// The numeric evaluator: expression subtrees whose every node yields a
// plain number (the bulk of an analogue script) get numeric code before
// the first run, and run it into a double instead of walking the tree.
#pragma once

#include "program/runtime.h"

namespace velmo {

// Gives numeric code to the largest numeric subtrees of every expression of
// the program; once, before the first run.
void prepareNumericCode(Runtime& rt);

// The outcome of a numeric evaluation, returned in registers.
struct NumberResult {
    double value;
    bool ok;   // false after a run error was reported; `value` is then meaningless
};

// Runs the numeric code of `node`; evaluation stops at the first error.
NumberResult evaluateNumber(Runtime& rt, const Expr& node);

}  // namespace velmo
