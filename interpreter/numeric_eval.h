// The numeric evaluator: expression subtrees whose every node yields a
// plain number (the bulk of an analogue script) get numeric code when the
// program is lowered, and run it into a double instead of walking the tree.
#pragma once

#include "program/numeric_code.h"
#include "program/numeric.h"
#include "program/program.h"
#include "program/runtime.h"

namespace velmo {

// The outcome of a numeric evaluation, returned in registers.
struct NumberResult {
    double value;
    bool ok;   // false after a run error was reported; `value` is then meaningless
};

// Runs numeric code; evaluation stops at the first error.
NumberResult runNumericCode(Runtime& rt, const NumericCode& code);

// A variable and one double operator, the shape of most conditions and
// counters, in line.
inline NumberResult evaluatePair(const Runtime& rt, const NumericCode& code) {
    const Value* const cells = rt.cells.data();
    const double a = numberAt(cells, code.pairLeft);
    const NumericStep& op = *code.pairRight;
    switch (code.pairKind) {
#define VELMO_PAIR_CASES(name, expression)                       \
    case NumericStep::name##Constant: {                          \
        const double b = op.number;                              \
        return {static_cast<double>(expression), true};          \
    }                                                            \
    case NumericStep::name##Cell: {                              \
        const double b = numberAt(cells, op.cell);               \
        return {static_cast<double>(expression), true};          \
    }
        VELMO_DOUBLE_OPERATORS(VELMO_PAIR_CASES)
#undef VELMO_PAIR_CASES
    default: return {0, false};
    }
}

// Runs `code`, a pair in line.
inline NumberResult evaluateCode(Runtime& rt, const NumericCode& code) {
    if (code.pairKind != NumericStep::Return) return evaluatePair(rt, code);
    return runNumericCode(rt, code);
}

// Evaluates the numeric code of `node`.
inline NumberResult evaluateNumber(Runtime& rt, const Expr& node) { return evaluateCode(rt, *node.numericCode); }

}  // namespace velmo
