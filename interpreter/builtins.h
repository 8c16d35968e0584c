// The built-in functions of expressions: V() and I(), the mathematical and
// string functions and the converters ADC, DAC, BCD, BIN, BIT and LIMIT.
#pragma once

#include "program/runtime.h"

namespace velmo {

// Evaluates the Expr::Call `node` into `out`; false after reporting an error.
bool callBuiltin(Runtime& rt, const Expr& node, Value& out);

}  // namespace velmo
