// The operators of script expressions on values that are already
// evaluated. Numbers work on doubles, the bit operators on the signed 64-bit
// integer view; strings concatenate and compare byte-wise.
#pragma once

#include <cstdint>
#include <string>

#include "program/numeric.h"
#include "program/opcodes.h"
#include "program/value.h"

namespace velmo {

enum class OperatorOutcome {
    Ok,
    DivisionByZero,   // "/" by 0, or "%" whose integer divisor is 0
    NotForStrings,    // the operator has no meaning for strings
};

// Binary operator `op` (Op::Add ... Op::Or, except = and !=, which compare
// any values through valuesEqual) on two numbers. Inline: this is the
// innermost step of every numeric expression.
inline OperatorOutcome applyNumeric(int32_t op, double a, double b, double& result) {
    switch (op) {
    case Op::Add: result = a + b; return OperatorOutcome::Ok;
    case Op::Sub: result = a - b; return OperatorOutcome::Ok;
    case Op::Mul: result = a * b; return OperatorOutcome::Ok;
    case Op::Div:
        if (b == 0) return OperatorOutcome::DivisionByZero;
        result = a / b;
        return OperatorOutcome::Ok;
    case Op::Mod: {
        const int64_t divisor = toInt64(b);
        if (divisor == 0) return OperatorOutcome::DivisionByZero;
        result = static_cast<double>(intRem(toInt64(a), divisor));
        return OperatorOutcome::Ok;
    }
    case Op::Shl: {
        const int64_t n = toInt64(b);
        result = n >= 0 && n <= 63 ? static_cast<double>(shiftLeft(toInt64(a), static_cast<int>(n))) : 0;
        return OperatorOutcome::Ok;
    }
    case Op::Shr: {
        const int64_t x = toInt64(a);
        const int64_t n = toInt64(b);
        result = n >= 0 && n <= 63 ? static_cast<double>(x >> n) : (x < 0 ? -1 : 0);
        return OperatorOutcome::Ok;
    }
    case Op::BitAnd: result = static_cast<double>(toInt64(a) & toInt64(b)); return OperatorOutcome::Ok;
    case Op::BitOr: result = static_cast<double>(toInt64(a) | toInt64(b)); return OperatorOutcome::Ok;
    case Op::BitXor: result = static_cast<double>(toInt64(a) ^ toInt64(b)); return OperatorOutcome::Ok;
    case Op::Lt: result = a < b; return OperatorOutcome::Ok;
    case Op::Le: result = a <= b; return OperatorOutcome::Ok;
    case Op::Gt: result = a > b; return OperatorOutcome::Ok;
    case Op::Ge: result = a >= b; return OperatorOutcome::Ok;
    // Reached only when the left operand did not decide: the right one does.
    case Op::And:
    case Op::Or: result = b != 0; return OperatorOutcome::Ok;
    default: result = 0; return OperatorOutcome::Ok;
    }
}

// Binary operator `op` when at least one operand is a string: "+" joins the
// texts, the comparisons order them byte-wise; `result` receives the value.
OperatorOutcome applyText(int32_t op, const Value& left, const Value& right, Value& result);

}  // namespace velmo
