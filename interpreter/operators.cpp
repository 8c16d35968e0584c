/*
 * Integer and string operators that report failure through their return code, leaving the caller
 * to raise the run error. Numbers come here from applyNumeric when it has no double form for the
 * operator. Operands with a string among them are combined as text.
 */
#include "interpreter/operators.h"

#include <string_view>

#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

OperatorOutcome applyIntegerView(int32_t op, double a, double b, double& result) {
    const int64_t x = toInt64(a);
    const int64_t y = toInt64(b);
    switch (op) {
    case Op::Mod:
        // Tests the converted divisor, so 0.25, which becomes 0, also ends here; `result` stays
        // unwritten.
        if (y == 0) return OperatorOutcome::DivisionByZero;
        result = static_cast<double>(intRem(x, y));
        return OperatorOutcome::Ok;
    // Shifts by 64 or more, or by a negative count, shift everything out.
    case Op::Shl: result = y >= 0 && y <= 63 ? static_cast<double>(shiftLeft(x, static_cast<int>(y))) : 0; break;
    // The sign is kept: -8 >> 1 gives -4, and a count of 64 gives -1 for negative x.
    case Op::Shr: result = y >= 0 && y <= 63 ? static_cast<double>(x >> y) : (x < 0 ? -1 : 0); break;
    case Op::BitAnd: result = static_cast<double>(x & y); break;
    case Op::BitOr: result = static_cast<double>(x | y); break;
    case Op::BitXor: result = static_cast<double>(x ^ y); break;
    default: result = 0; break;
    }
    return OperatorOutcome::Ok;
}

OperatorOutcome applyText(int32_t op, const Value& left, const Value& right, Value& result) {
    char leftBuffer[kNumberTextMax];
    char rightBuffer[kNumberTextMax];
    // A number is compared or joined by its text, so both buffers must outlive the views.
    const std::string_view a = valueTextInto(left, leftBuffer);
    const std::string_view b = valueTextInto(right, rightBuffer);
    // `result` may be one of the operands: finish reading them first.
    switch (op) {
    case Op::Add: {
        std::string joined;
        joined.reserve(a.size() + b.size());
        joined.append(a).append(b);
        makeText(result);
        result.text = std::move(joined);
        return OperatorOutcome::Ok;
    }
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        // string_view compares bytes as unsigned char; a proper prefix is smaller.
        const int order = a.compare(b);
        // Order is textual: "10" < "9" holds because '1' precedes '9'.
        const bool holds = op == Op::Lt ? order < 0 : op == Op::Le ? order <= 0 : op == Op::Gt ? order > 0 : order >= 0;
        setNumber(result, holds ? 1 : 0);
        return OperatorOutcome::Ok;
    }
    default: return OperatorOutcome::NotForStrings;
    }
}

}  // namespace velmo
