// Expression evaluation.
#pragma once

#include <cstdint>

#include "program/runtime.h"

namespace velmo {

// Evaluates `node` into `out`; false after reporting an error.
bool evaluate(Runtime& rt, const Expr& node, Value& out);
// The value of `node` without copying it: a stored variable's cell itself
// when the node reads one, else `scratch` filled with the result; nullptr
// after reporting an error. The pointer is valid until a cell is written.
const Value* evaluateRef(Runtime& rt, const Expr& node, Value& scratch);
// Reads the variable an Expr::Var names (with its index suffix).
bool readVariable(Runtime& rt, const Expr& node, Value& out);
// The cell offset (0 = element `low`) that `index` selects in `var`.
bool cellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell);

}  // namespace velmo
