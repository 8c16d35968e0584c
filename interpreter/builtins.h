// The built-in functions of expressions: V() and I(), the mathematical and
// string functions and the converters ADC, DAC, BCD, BIN, BIT and LIMIT.
#pragma once

#include "interpreter/evaluate.h"
#include "program/runtime.h"

namespace velmo {

// Evaluates the Expr::Call `node` into `out` (a string result lands in
// `scratch`); false after reporting an error.
bool callBuiltin(Runtime& rt, const Expr& node, Operand& out, Value& scratch);

}  // namespace velmo
