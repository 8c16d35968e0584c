// The commonest assignment, a numeric expression into one INT or FLOAT
// cell, taken before the general machinery of assign().
#pragma once

#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/runtime.h"
#include "program/rounding.h"

namespace velmo {

// False when the assignment is not of that shape (nothing is evaluated);
// otherwise it is done and `ok` tells whether it succeeded. The target's
// index is evaluated before the value, as assign() does.
// (An assignment to a plain scalar of a numeric value has instructions of
// its own and never comes here.)
inline bool storeNumericExpression(Runtime& rt, const Expr& target, const Expr& source, bool& ok) {
    const Variable& var = rt.program.variables[target.var];
    if (source.segment < 0 || !holdsNumbers(var.cls)) return false;
    int32_t cell = 0;
    if (var.isArray) {
        if (!target.index1 || target.isRange) return false;
        ok = cellIndex(rt, var, *target.index1, cell);
        if (!ok) return true;
    } else if (target.index1) {
        return false;
    }
    const NumberResult x = evaluateNumber(rt, source);
    ok = x.ok;
    if (ok) rt.writePlainNumber(target.var, cell, var.cls == VarClass::Int ? truncate(x.value) : x.value);
    return true;
}

}  // namespace velmo
