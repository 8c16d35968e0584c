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

// Unary operator `op` on a number: - negates, ! and NOT give 1 for 0 and 0
// otherwise, ~ inverts the integer view.
inline double applyUnary(int32_t op, double x) {
    switch (op) {
    case Op::Negate: return -x;
    case Op::Not: return x == 0 ? 1 : 0;
    default: return static_cast<double>(~toInt64(x));
    }
}

// %, <<, >>, &, | and ^ on the 64-bit integer views of two numbers.
OperatorOutcome applyIntegerView(int32_t op, double a, double b, double& result);

// Binary operator `op` on two plain numbers. && and || reach here only when
// the left operand did not decide, so the right one gives the result. The
// double operators stay in line: this is the innermost step of every
// numeric expression.
inline OperatorOutcome applyNumeric(int32_t op, double a, double b, double& result) {
    switch (op) {
    case Op::Add: result = a + b; return OperatorOutcome::Ok;
    case Op::Sub: result = a - b; return OperatorOutcome::Ok;
    case Op::Mul: result = a * b; return OperatorOutcome::Ok;
    case Op::Div:
        if (b == 0) return OperatorOutcome::DivisionByZero;
        result = a / b;
        return OperatorOutcome::Ok;
    case Op::Eq: result = a == b; return OperatorOutcome::Ok;
    case Op::Ne: result = a != b; return OperatorOutcome::Ok;
    case Op::Lt: result = a < b; return OperatorOutcome::Ok;
    case Op::Le: result = a <= b; return OperatorOutcome::Ok;
    case Op::Gt: result = a > b; return OperatorOutcome::Ok;
    case Op::Ge: result = a >= b; return OperatorOutcome::Ok;
    case Op::And:
    case Op::Or: result = b != 0; return OperatorOutcome::Ok;
    default: return applyIntegerView(op, a, b, result);
    }
}

// Binary operator `op` when at least one operand is a string: "+" joins the
// texts, the comparisons order them byte-wise; `result` receives the value.
OperatorOutcome applyText(int32_t op, const Value& left, const Value& right, Value& result);

}  // namespace velmo
