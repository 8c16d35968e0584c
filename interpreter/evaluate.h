// Expression evaluation.
#pragma once

#include <cstdint>

#include "interpreter/interpreter.h"
#include "interpreter/runtime.h"
#include "program/rounding.h"

namespace velmo {

// An evaluated operand: either a plain number (not a string, and with no
// previous level, edge or drive strength), held in `number` so numeric
// expressions never build a Value, or any other value through `value`.
struct Operand {
    double number = 0;
    const Value* value = nullptr;  // nullptr: the plain number in `number`

    double asNumber() const { return value != nullptr ? value->number : number; }
};

// The cell of `node` when it reads an INT or FLOAT scalar (unindexed),
// else null.
inline const Value* numberScalarCell(const Runtime& rt, const Expr& node) {
    if (node.kind != Expr::Var || node.index1) return nullptr;
    const Variable& var = rt.program.variables[node.var];
    return isNumberScalar(var) ? &rt.cellOf(var, 0) : nullptr;
}

// Evaluates any node into `out`; see evaluateOperand.
bool evaluateTree(Runtime& rt, const Expr& node, Operand& out, Value& scratch);

// Evaluates `node` into `out`; other values land in `scratch` or are a
// variable's cell itself (valid until a cell is written). False after
// reporting an error. The two commonest leaves, a number and a plain INT or
// FLOAT variable, are taken in line: most nodes of a numeric expression
// then cost no call.
inline bool evaluateOperand(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    if (node.kind == Expr::Number) {
        out.number = node.number;
        out.value = nullptr;
        return true;
    }
    if (node.segment >= 0) {
        const NumberResult x = evaluateNumber(rt, node);
        out.number = x.value;
        out.value = nullptr;
        return x.ok;
    }
    if (const Value* cell = numberScalarCell(rt, node)) {
        out.number = cell->number;
        out.value = nullptr;
        return true;
    }
    return evaluateTree(rt, node, out, scratch);
}
// When `node` is a number, a plain INT or FLOAT scalar or has instructions,
// evaluates it into `x` and returns true; else returns false having
// evaluated nothing.
inline bool evaluatePlainNumber(Runtime& rt, const Expr& node, NumberResult& x) {
    if (node.kind == Expr::Number) {
        x = {node.number, true};
        return true;
    }
    if (node.segment >= 0) {
        x = evaluateNumber(rt, node);
        return true;
    }
    if (const Value* cell = numberScalarCell(rt, node)) {
        x = {cell->number, true};
        return true;
    }
    return false;
}

// Reports "index I outside NAME[LOW..HIGH]" for the computed index `x`;
// always false.
bool reportIndexOutside(Runtime& rt, const Variable& var, double x, int32_t line);

// cellIndex for an index that is a plain number (evaluatePlainNumber): sets
// `handled` and gives the cell; otherwise leaves `handled` false and
// evaluates nothing.
inline bool plainCellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell, bool& handled) {
    NumberResult x;
    handled = evaluatePlainNumber(rt, index, x);
    if (!handled || !x.ok) return false;
    const int32_t i = nearestIndex(x.value);
    if (indexOutside(var, i, x.value)) return reportIndexOutside(rt, var, x.value, index.line);
    cell = i - var.low;
    return true;
}

// The number of a value that is not a plain number: strings count as 0.
bool numberOfValue(Runtime& rt, const Expr& node, double& x);

// The number of `node`'s value (a string counts as 0), for statements that
// take numbers: times, ids, limits, steps.
inline bool numberOf(Runtime& rt, const Expr& node, double& x) {
    if (node.kind == Expr::Number) {
        x = node.number;
        return true;
    }
    if (node.segment >= 0) {
        const NumberResult result = evaluateNumber(rt, node);
        x = result.value;
        return result.ok;
    }
    return numberOfValue(rt, node, x);
}

// Evaluates `node` into `out`; false after reporting an error.
bool evaluate(Runtime& rt, const Expr& node, Value& out);
// The value of `node` without copying it: a stored variable's cell itself
// when the node reads one, else `scratch` filled with the result; nullptr
// after reporting an error. The pointer is valid until a cell is written.
const Value* evaluateRef(Runtime& rt, const Expr& node, Value& scratch);
// The cell offset (0 = element `low`) that `index` selects in `var`.
bool cellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell);
// The same, evaluating the index in the caller's `scratch`.
bool cellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell, Value& scratch);

}  // namespace velmo
