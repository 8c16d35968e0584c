/*
 * Walks an expression tree and leaves each result as an Operand, either a bare double or a pointer
 * to a Value. evaluateTree dispatches on the node kind, and the helpers for variables and
 * operators evaluate their child nodes through evaluateOperand, which comes back here for whatever
 * it cannot settle in line. One caller-owned `scratch` is passed down the recursion and holds any
 * value that has no cell of its own, so a later evaluation may overwrite an earlier operand. A
 * false or null return means the error has already been reported and the result must not be used.
 */
#include "interpreter/evaluate.h"

#include <cmath>
#include <string>
#include <utility>

#include "interpreter/builtins.h"
#include "interpreter/interpreter.h"
#include "interpreter/operators.h"
#include "program/rounding.h"
#include "interpreter/run_limits.h"
#include "interpreter/system_values.h"
#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

namespace {

// Hands `v` on as an operand: plain numbers by value, the rest by pointer.
void setOperand(Operand& out, const Value& v) {
    // The pointer branch leaves `out.number` as it was, so readers must go through asNumber() or
    // test `value` first. It also points at `v` itself, which therefore has to outlive the
    // operand.
    if (isPlainNumber(v)) {
        out.number = v.number;
        out.value = nullptr;
    } else {
        out.value = &v;
    }
}

// Clearing `value` matters as much as setting the number: asNumber() prefers the pointer, so a
// leftover one would hide `x`.
void setNumberOperand(Operand& out, double x) {
    out.number = x;
    out.value = nullptr;
}

// Bool and Pin arrays read as a bus: element `first` is bit 0. Bits past
// the 64th add nothing.
double readBus(Runtime& rt, const Variable& var, int32_t first, int32_t last) {
    uint64_t bits = 0;
    // The cap also keeps the shift below 64, beyond which it would be undefined. Callers pass
    // offsets with `first` <= `last`. Elements 1, 0, 1 from `first` on give 1 + 4 = 5.
    const int32_t count = std::min(last - first + 1, 64);
    for (int32_t k = 0; k < count; ++k) {
        const bool high = var.cls == VarClass::Pin ? pinIsHigh(rt, var.firstPin + first + k)
                                                   : rt.cellOf(var, first + k).number != 0;
        if (high) bits |= uint64_t{1} << k;
    }
    // A double holds integers exactly up to 53 bits; the value of a wider bus is rounded to the
    // nearest double.
    return static_cast<double>(bits);
}

// S[i], S[a..b], S[a, n] of a STRING scalar: 1-based, indices truncated,
// cut at the end of the text.
bool readSubstring(Runtime& rt, const Expr& node, const Variable& var, Operand& out, Value& scratch) {
    Operand first;
    if (!evaluateOperand(rt, *node.index1, first, scratch)) return false;
    // The number is taken out before the second index is evaluated, because that evaluation reuses
    // `scratch`. Being 64 bits wide, it also keeps `n - start + 1` from overflowing.
    const int64_t start = toInt32(first.asNumber());
    int64_t length = 1;
    if (node.index2) {
        Operand second;
        if (!evaluateOperand(rt, *node.index2, second, scratch)) return false;
        const int64_t n = toInt32(second.asNumber());
        // S[2, 4] takes 4 characters, while S[2..4] takes 4 - 2 + 1 = 3. A range that runs
        // backwards gives a length of 0 or less and so an empty string.
        length = node.isCount ? n : n - start + 1;
    }
    const std::string& text = rt.cellOf(var, 0).text;
    // A start below 1 reads from the first character with the length unchanged: S[0, 3] gives the
    // first three.
    const int64_t from = std::max<int64_t>(start, 1);
    std::string part;
    // assign() throws when its position is past the end, so a start beyond the text must be caught
    // here and yields an empty string. A length that runs too far is cut by assign() itself.
    if (length > 0 && static_cast<int64_t>(text.size()) >= from) {
        part.assign(text, static_cast<size_t>(from - 1), static_cast<size_t>(length));
        if (!chargeWork(rt, part.size(), node.line)) return false;
    }
    makeText(scratch);
    scratch.text = std::move(part);
    out.value = &scratch;
    return true;
}

// Every variable read except the plain INT and FLOAT ones.
bool readVariableOperand(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    const Variable& var = rt.program.variables[node.var];
    // Classes that break out go on to the scalar and array handling below; the others are complete
    // here and never look at an index.
    switch (var.cls) {
    case VarClass::Int:
    case VarClass::Float:
    case VarClass::Bool:
    case VarClass::String:
    case VarClass::Pin: break;
    case VarClass::Constant:
    case VarClass::Power: setOperand(out, rt.constantOf(var)); return true;
    case VarClass::EventId: setOperand(out, rt.cellOf(var, 0)); return true;
    default: setNumberOperand(out, computedValue(rt, var)); return true;
    }
    if (!var.isArray) {
        // An index on a scalar has a meaning only for a STRING, where it selects characters.
        if (node.index1) {
            if (var.cls == VarClass::String) return readSubstring(rt, node, var, out, scratch);
            return reportError(rt, node.line, var.name + " is not an array");
        }
        if (var.cls != VarClass::Pin) {
            setOperand(out, rt.cellOf(var, 0));
            return true;
        }
        // A pin reading is built afresh in `scratch` and handed on by pointer, so that whatever it
        // carries besides its number is kept.
        readPinValue(rt, var.firstPin, scratch);
        out.value = &scratch;
        return true;
    }
    if (node.isCount) return reportError(rt, node.line, "use [a..b] for a range of " + var.name);
    // Without an index the whole array is read. These are cell offsets, not element numbers: an
    // array [1..8] spans 0 to 7.
    int32_t first = 0;
    int32_t last = var.high - var.low;
    if (node.index1) {
        if (!cellIndex(rt, var, *node.index1, first, scratch)) return false;
        if (!node.isRange) {
            if (var.cls != VarClass::Pin) {
                setOperand(out, rt.cellOf(var, first));
                return true;
            }
            readPinValue(rt, var.firstPin + first, scratch);
            out.value = &scratch;
            return true;
        }
        if (!cellIndex(rt, var, *node.index2, last, scratch)) return false;
        // The order of the bounds does not matter: [7..0] reads the same bus as [0..7], with the
        // lower element as bit 0.
        if (last < first) std::swap(first, last);
    }
    if (var.cls != VarClass::Bool && var.cls != VarClass::Pin)
        return reportError(rt, node.line, "array " + var.name + " used as a single value (give an index)");
    setNumberOperand(out, readBus(rt, var, first, last));
    return true;
}

bool readVariableFast(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    const Variable& var = rt.program.variables[node.var];
    if (holdsNumbers(var.cls)) {
        if (const Value* cell = numberScalarCell(rt, node)) {
            setNumberOperand(out, cell->number);
            return true;
        }
        // Only a single element is taken here. Every other form falls through with nothing
        // evaluated yet, so readVariableOperand does not evaluate an index a second time.
        if (node.index1 && var.isArray && !node.isRange && !node.isCount) {
            int32_t cell = 0;
            if (!cellIndex(rt, var, *node.index1, cell, scratch)) return false;
            setNumberOperand(out, rt.cellOf(var, cell).number);
            return true;
        }
    }
    return readVariableOperand(rt, node, out, scratch);
}

bool unaryOperand(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    Operand operand;
    if (!evaluateOperand(rt, *node.args[0], operand, scratch)) return false;
    // asNumber() would quietly give a string's number, so strings have to be refused first. A
    // value with a level or strength passes, but only its number enters the result.
    if (operand.value != nullptr && operand.value->isString)
        return reportError(rt, node.line, "operator " + node.text + " cannot be used on a string");
    setNumberOperand(out, applyUnary(node.op, operand.asNumber()));
    return true;
}

// The operator on two evaluated values; the result goes to `scratch`,
// which may be one of them.
bool combine(Runtime& rt, const Expr& node, const Value& left, const Value& right, Operand& out, Value& scratch) {
    // Joining and comparing strings costs their characters; a joined
    // string may not outgrow the string limit.
    if (left.isString || right.isString) {
        const size_t characters = (left.isString ? left.text.size() : 0) + (right.isString ? right.text.size() : 0);
        // The charge comes before the operator runs, so a join that would pass the limit is never
        // built.
        if (!(node.op == Op::Add ? chargeText(rt, characters, node.line) : chargeWork(rt, characters, node.line)))
            return false;
    }
    if (node.op == Op::Eq || node.op == Op::Ne) {
        // For Ne the right-hand side is false, so equal values give true == false, which is 0.
        // Mixed strings and numbers are settled here too and never reach applyText.
        setNumberOperand(out, valuesEqual(left, right) == (node.op == Op::Eq) ? 1 : 0);
        return true;
    }
    OperatorOutcome outcome;
    if (!left.isString && !right.isString) {
        double result = 0;
        outcome = applyNumeric(node.op, left.number, right.number, result);
        setNumberOperand(out, result);
    } else {
        outcome = applyText(node.op, left, right, scratch);
        // A plain number left in `scratch` goes out by value, anything else by pointer to
        // `scratch`.
        setOperand(out, scratch);
    }
    switch (outcome) {
    case OperatorOutcome::Ok: return true;
    case OperatorOutcome::DivisionByZero: return reportError(rt, node.line, "division by zero");
    case OperatorOutcome::NotForStrings:
        return reportError(rt, node.line, "operator " + node.text + " cannot be used on strings");
    }
    return false;
}

// A binary operator whose left operand is not a plain number (held by
// `leftRef`, possibly in `scratch`).
bool binaryAfterValueLeft(Runtime& rt, const Expr& node, const Value* leftRef, Operand& out, Value& scratch) {
    // Both short circuits must be decided before the right operand is evaluated, since that could
    // report an error or charge work.
    if (node.op == Op::And && !isTrue(*leftRef)) {
        setNumberOperand(out, 0);
        return true;
    }
    if (node.op == Op::Or && isTrue(*leftRef)) {
        setNumberOperand(out, 1);
        return true;
    }
    // Evaluating the right operand writes no cell, so only a left value in
    // `scratch` has to move out of the way.
    Value saved;
    const Value* left = leftRef;
    if (leftRef == &scratch) {
        saved = std::move(scratch);
        left = &saved;
    }
    const Value* right = evaluateRef(rt, *node.args[1], scratch);
    if (right == nullptr) return false;
    return combine(rt, node, *left, *right, out, scratch);
}

bool binaryOperand(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    Operand left;
    if (!evaluateOperand(rt, *node.args[0], left, scratch)) return false;
    if (left.value != nullptr) return binaryAfterValueLeft(rt, node, left.value, out, scratch);
    const double a = left.number;
    const int32_t op = node.op;
    // The test below covers both operators: AND stops when `a` is 0 (true == true), OR stops when
    // it is not (false == false). AND with 5 compares true with false and goes on. NaN is not
    // equal to 0, so it counts as true.
    if (op == Op::And || op == Op::Or) {
        // The short circuit: the right operand is not evaluated.
        if ((op == Op::And) == (a == 0)) {
            setNumberOperand(out, op == Op::Or ? 1 : 0);
            return true;
        }
    }
    Operand right;
    if (!evaluateOperand(rt, *node.args[1], right, scratch)) return false;
    // The left side was copied into `a`, so it survives even when the right operand has filled
    // `scratch`.
    if (right.value != nullptr) return combine(rt, node, Value::ofNumber(a), *right.value, out, scratch);
    out.value = nullptr;
    if (applyNumeric(op, a, right.number, out.number) == OperatorOutcome::DivisionByZero)
        return reportError(rt, node.line, "division by zero");
    return true;
}

}  // namespace

bool evaluateTree(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    switch (node.kind) {
    case Expr::Number: setNumberOperand(out, node.number); return true;
    case Expr::Text:
        // The literal is copied at each evaluation, so its characters are charged each time, not
        // once per program.
        if (!chargeWork(rt, node.text.size(), node.line)) return false;
        makeText(scratch);
        scratch.text = node.text;
        out.value = &scratch;
        return true;
    case Expr::Var: return readVariableFast(rt, node, out, scratch);
    case Expr::Unary: return unaryOperand(rt, node, out, scratch);
    case Expr::Binary: return binaryOperand(rt, node, out, scratch);
    default: return callBuiltin(rt, node, out, scratch);
    }
}

const Value* evaluateRef(Runtime& rt, const Expr& node, Value& scratch) {
    Operand x;
    if (!evaluateOperand(rt, node, x, scratch)) return nullptr;
    if (x.value != nullptr) return x.value;
    // Callers of evaluateRef need a real Value, so a bare number is wrapped in `scratch` here.
    setNumber(scratch, x.number);
    return &scratch;
}

bool numberOfValue(Runtime& rt, const Expr& node, double& x) {
    Value scratch;
    Operand value;
    if (!evaluateOperand(rt, node, value, scratch)) return false;
    // The operand may point into the local `scratch`, so its number has to be copied out before
    // returning.
    x = value.asNumber();
    return true;
}

bool evaluate(Runtime& rt, const Expr& node, Value& out) {
    // `out` serves as the scratch value during evaluation. It must therefore not be a cell the
    // expression reads, and it may be changed even when the evaluation fails.
    const Value* value = evaluateRef(rt, node, out);
    if (value == nullptr) return false;
    if (value != &out) copyValue(out, *value);
    return true;
}

bool cellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell) {
    bool handled = false;
    const bool ok = plainCellIndex(rt, var, index, cell, handled);
    // `handled` tells a failure already reported from an index that is not a plain number. In the
    // second case nothing was evaluated, so the overload below can safely start again.
    if (handled) return ok;
    Value scratch;
    return cellIndex(rt, var, index, cell, scratch);
}

bool reportIndexOutside(Runtime& rt, const Variable& var, double x, int32_t line) {
    // The element number when the index names one; otherwise (NaN, or
    // beyond the integer range) the index as the script computed it.
    const double nearest = std::floor(x + 0.5);
    // An index of 2.5 is shown as 3 and -2.5 as -2. The range test also guards the cast, which is
    // undefined for NaN and for values that do not fit.
    const std::string shown =
        std::fabs(nearest) < 2147483648.0 ? std::to_string(static_cast<int32_t>(nearest)) : formatNumber(x);
    return reportError(rt, line, "index " + shown + " outside " + var.name + "[" + std::to_string(var.low) + ".." +
                                     std::to_string(var.high) + "]");
}

bool cellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell, Value& scratch) {
    bool handled = false;
    const bool ok = plainCellIndex(rt, var, index, cell, handled);
    if (handled) return ok;
    Operand value;
    if (!evaluateOperand(rt, index, value, scratch)) return false;
    if (value.value != nullptr && value.value->isString) return reportError(rt, index.line, "array index must be a number");
    const double x = value.asNumber();
    const int32_t i = nearestIndex(x);
    // `x` goes along with `i` because the rounded integer alone cannot tell a NaN from a genuine
    // element number.
    if (indexOutside(var, i, x)) return reportIndexOutside(rt, var, x, index.line);
    // The result is an offset from the first element: in an array [5..9], element 7 is cell 2. On
    // failure `cell` is left untouched.
    cell = i - var.low;
    return true;
}

}  // namespace velmo
