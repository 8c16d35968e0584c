#include "interpreter/evaluate.h"

#include <cmath>
#include <string>
#include <utility>

#include "interpreter/builtins.h"
#include "interpreter/interpreter.h"
#include "interpreter/operators.h"
#include "interpreter/system_values.h"
#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

namespace {

// Bool and Pin arrays read as a bus: element `first` is bit 0. Bits past
// the 64th add nothing.
void readBus(Runtime& rt, const Variable& var, int32_t first, int32_t last, Value& out) {
    uint64_t bits = 0;
    const int32_t count = std::min(last - first + 1, 64);
    for (int32_t k = 0; k < count; ++k) {
        const bool high = var.cls == VarClass::Pin ? pinIsHigh(rt, var.firstPin + first + k)
                                                   : var.cells[first + k].number != 0;
        if (high) bits |= uint64_t{1} << k;
    }
    setNumber(out, static_cast<double>(bits));
}

// S[i], S[a..b], S[a, n] of a STRING scalar: 1-based, indices truncated,
// cut at the end of the text.
const Value* substringRef(Runtime& rt, const Expr& node, const Variable& var, Value& scratch) {
    const Value* first = evaluateRef(rt, *node.index1, scratch);
    if (first == nullptr) return nullptr;
    const int64_t start = toInt32(first->number);
    int64_t length = 1;
    if (node.index2) {
        const Value* second = evaluateRef(rt, *node.index2, scratch);
        if (second == nullptr) return nullptr;
        const int64_t n = toInt32(second->number);
        length = node.isCount ? n : n - start + 1;
    }
    const std::string& text = var.cells[0].text;
    const int64_t from = std::max<int64_t>(start, 1);
    const auto size = static_cast<int64_t>(text.size());
    std::string part;
    if (length > 0 && size >= from) part.assign(text, static_cast<size_t>(from - 1), static_cast<size_t>(length));
    makeText(scratch);
    scratch.text = std::move(part);
    return &scratch;
}

// Reads of a variable written with an index suffix, or of a whole array.
const Value* indexedRef(Runtime& rt, const Expr& node, const Variable& var, Value& scratch) {
    if (!var.isArray) {
        if (!node.index1) {
            if (var.cls != VarClass::Pin) return &var.cells[0];
            readPinValue(rt, var.firstPin, scratch);
            return &scratch;
        }
        if (var.cls == VarClass::String) return substringRef(rt, node, var, scratch);
        reportError(rt, node.line, var.name + " is not an array");
        return nullptr;
    }
    if (node.isCount) {
        reportError(rt, node.line, "use [a..b] for a range of " + var.name);
        return nullptr;
    }
    int32_t first = 0;
    int32_t last = var.high - var.low;
    if (node.index1) {
        if (!cellIndex(rt, var, *node.index1, first)) return nullptr;
        if (!node.isRange) {
            if (var.cls != VarClass::Pin) return &var.cells[first];
            readPinValue(rt, var.firstPin + first, scratch);
            return &scratch;
        }
        if (!cellIndex(rt, var, *node.index2, last)) return nullptr;
        if (last < first) std::swap(first, last);
    }
    if (var.cls != VarClass::Bool && var.cls != VarClass::Pin) {
        reportError(rt, node.line, "array " + var.name + " used as a single value (give an index)");
        return nullptr;
    }
    readBus(rt, var, first, last, scratch);
    return &scratch;
}

const Value* variableRef(Runtime& rt, const Expr& node, Value& scratch) {
    const Variable& var = rt.variables[node.var];
    switch (var.cls) {
    case VarClass::Int:
    case VarClass::Float:
    case VarClass::Bool:
    case VarClass::String:
        if (!node.index1 && !var.isArray) return &var.cells[0];
        return indexedRef(rt, node, var, scratch);
    case VarClass::Pin: return indexedRef(rt, node, var, scratch);
    case VarClass::Constant:
    case VarClass::EventId:
    case VarClass::Power: return &var.cells[0];
    default:
        setNumber(scratch, computedValue(rt, var));
        return &scratch;
    }
}

const Value* unaryRef(Runtime& rt, const Expr& node, Value& scratch) {
    const Value* operand = evaluateRef(rt, *node.args[0], scratch);
    if (operand == nullptr) return nullptr;
    if (operand->isString) {
        reportError(rt, node.line, "operator " + node.text + " cannot be used on a string");
        return nullptr;
    }
    const double x = operand->number;
    double result = 0;
    switch (node.op) {
    case Op::Negate: result = -x; break;
    case Op::Not: result = x == 0 ? 1 : 0; break;
    default: result = static_cast<double>(~toInt64(x)); break;
    }
    setNumber(scratch, result);
    return &scratch;
}

const Value* binaryRef(Runtime& rt, const Expr& node, Value& scratch) {
    Value leftScratch;
    const Value* left = evaluateRef(rt, *node.args[0], leftScratch);
    if (left == nullptr) return nullptr;
    if (node.op == Op::And && !isTrue(*left)) {
        setNumber(scratch, 0);
        return &scratch;
    }
    if (node.op == Op::Or && isTrue(*left)) {
        setNumber(scratch, 1);
        return &scratch;
    }
    // The right operand may land in `scratch`; every branch below reads
    // both operands before it writes the result.
    const Value* right = evaluateRef(rt, *node.args[1], scratch);
    if (right == nullptr) return nullptr;
    const bool plainNumbers = !left->isString && !right->isString;
    if (node.op == Op::Eq || node.op == Op::Ne) {
        const bool equal = plainNumbers && !left->isEdge && !right->isEdge ? left->number == right->number
                                                                         : valuesEqual(*left, *right);
        setNumber(scratch, equal == (node.op == Op::Eq) ? 1 : 0);
        return &scratch;
    }
    OperatorOutcome outcome;
    if (plainNumbers) {
        double result = 0;
        outcome = applyNumeric(node.op, left->number, right->number, result);
        if (outcome == OperatorOutcome::Ok) setNumber(scratch, result);
    } else {
        outcome = applyText(node.op, *left, *right, scratch);
    }
    switch (outcome) {
    case OperatorOutcome::Ok: return &scratch;
    case OperatorOutcome::DivisionByZero: reportError(rt, node.line, "division by zero"); break;
    case OperatorOutcome::NotForStrings:
        reportError(rt, node.line, "operator " + node.text + " cannot be used on strings");
        break;
    }
    return nullptr;
}

}  // namespace

const Value* evaluateRef(Runtime& rt, const Expr& node, Value& scratch) {
    switch (node.kind) {
    case Expr::Number: setNumber(scratch, node.number); return &scratch;
    case Expr::Text:
        makeText(scratch);
        scratch.text = node.text;
        return &scratch;
    case Expr::Var: return variableRef(rt, node, scratch);
    case Expr::Unary: return unaryRef(rt, node, scratch);
    case Expr::Binary: return binaryRef(rt, node, scratch);
    default: return callBuiltin(rt, node, scratch) ? &scratch : nullptr;
    }
}

bool evaluate(Runtime& rt, const Expr& node, Value& out) {
    const Value* value = evaluateRef(rt, node, out);
    if (value == nullptr) return false;
    if (value != &out) copyValue(out, *value);
    return true;
}

bool readVariable(Runtime& rt, const Expr& node, Value& out) {
    const Value* value = variableRef(rt, node, out);
    if (value == nullptr) return false;
    if (value != &out) copyValue(out, *value);
    return true;
}

bool cellIndex(Runtime& rt, const Variable& var, const Expr& index, int32_t& cell) {
    Value scratch;
    const Value* x = evaluateRef(rt, index, scratch);
    if (x == nullptr) return false;
    if (x->isString) return reportError(rt, index.line, "array index must be a number");
    const int32_t i = toInt32(std::floor(x->number + 0.5));
    if (i < var.low || i > var.high)
        return reportError(rt, index.line, "index " + std::to_string(i) + " outside " + var.name + "[" +
                                               std::to_string(var.low) + ".." + std::to_string(var.high) + "]");
    cell = i - var.low;
    return true;
}

}  // namespace velmo
