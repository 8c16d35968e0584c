#include "interpreter/arithmetic.h"

#include "interpreter/interpreter.h"
#include "interpreter/operators.h"

namespace velmo {

// Out of line, so that the frames of the loops that call them stay small.
[[gnu::noinline]] bool divisionByZero(Runtime& rt, int32_t line) { return reportError(rt, line, "division by zero"); }

[[gnu::noinline]] bool integerView(Runtime& rt, int32_t op, int32_t line, double a, double b, double* result) {
    if (applyIntegerView(op, a, b, *result) == OperatorOutcome::DivisionByZero) return divisionByZero(rt, line);
    return true;
}

}  // namespace velmo
