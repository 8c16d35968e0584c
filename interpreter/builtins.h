// The built-in functions of expressions: V() and I(), the mathematical and
// string functions and the converters ADC, DAC, BCD, BIN, BIT and LIMIT.
#pragma once

#include "interpreter/evaluate.h"
#include "interpreter/runtime.h"

namespace velmo {

// Evaluates the Expr::Call `node` into `out` (a string result lands in
// `scratch`); false after reporting an error.
bool callBuiltin(Runtime& rt, const Expr& node, Operand& out, Value& scratch);

// The parts the numeric evaluator uses for calls whose arguments are all
// plain numbers:
// V() and I() of the node's NODE arguments.
double analogueProbe(Runtime& rt, const Expr& node);
// The result of a numeric function on up to three arguments.
double numericFunction(int32_t op, double x, double y, double z);

}  // namespace velmo
