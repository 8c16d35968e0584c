#include "interpreter/arithmetic.h"

#include "interpreter/operators.h"

namespace velmo {

// Out of line, so that the frame of the loop that calls it stays small.
[[gnu::noinline]] bool integerView(int32_t op, double a, double b, double* result) {
    return applyIntegerView(op, a, b, *result) != OperatorOutcome::DivisionByZero;
}

}  // namespace velmo
