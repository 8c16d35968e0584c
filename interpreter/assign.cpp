#include "interpreter/assign.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/numeric_store.h"
#include "program/rounding.h"
#include "interpreter/run_limits.h"
#include "interpreter/system_values.h"
#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

namespace {

// The cells a reference names: one element, a range (either order) or the
// whole array.
bool cellsOf(Runtime& rt, const Expr& ref, const Variable& var, int32_t& first, int32_t& last) {
    first = 0;
    last = var.high - var.low;
    if (!ref.index1) return true;
    if (!cellIndex(rt, var, *ref.index1, first)) return false;
    last = first;
    if (!ref.isRange) return true;
    if (!cellIndex(rt, var, *ref.index2, last)) return false;
    if (last < first) std::swap(first, last);
    return true;
}

bool namesManyCells(const Expr& ref, const Variable& var) {
    return var.isArray && (!ref.index1 || ref.isRange);
}

// One element of an array copy's source, as the copy hands it on: pins are
// read, other classes give their cell with all its fields.
const Value& sourceElement(Runtime& rt, const Variable& source, int32_t cell, Value& scratch) {
    if (source.cls != VarClass::Pin) return rt.cellOf(source, cell);
    readPinValue(rt, source.firstPin + cell, scratch);
    return scratch;
}

// A = B for arrays: B's elements in order into A's cells.
bool copyArray(Runtime& rt, int32_t targetVar, int32_t first, int32_t last, const Expr& sourceRef,
               const Timing& timing, int32_t line) {
    const Variable& source = rt.program.variables[sourceRef.var];
    int32_t from = 0;
    int32_t to = 0;
    if (!cellsOf(rt, sourceRef, source, from, to)) return false;
    const int64_t have = int64_t{to} - from + 1;
    const int64_t need = int64_t{last} - first + 1;
    const Variable& target = rt.program.variables[targetVar];
    if (have < need)
        return reportError(rt, line, "not enough elements in " + source.name + " for " + target.name + " (" +
                                         std::to_string(have) + " < " + std::to_string(need) + ")");
    if (!chargeWork(rt, static_cast<size_t>(need), line)) return false;
    const bool numbersOnly = holdsNumbers(source.cls) && holdsNumbers(target.cls);
    if (numbersOnly && sourceRef.var != targetVar) {
        // INT and FLOAT cells hold plain numbers: store them as storeElement would.
        const int32_t read = source.firstCell + from;
        const int32_t written = target.firstCell + first;
        const bool truncates = target.cls == VarClass::Int;
        for (int32_t k = 0; k < need; ++k) {
            const double x = rt.cells[read + k].number;
            rt.writeNumberAt(written + k, truncates ? truncate(x) : x);
        }
        return true;
    }
    if (source.cls == VarClass::Pin && target.cls == VarClass::Pin && sourceRef.var != targetVar) {
        // Q = D on pins: each output high where its input reads high, else
        // low, queued as storeElement queues a pin reading.
        for (int32_t k = 0; k < need; ++k) {
            const DriveCode code = pinIsHigh(rt, source.firstPin + from + k) ? DriveCode::High : DriveCode::Low;
            if (!drivePin(rt, target.firstPin + first + k, code, timing, line)) return false;
        }
        return true;
    }
    Value scratch;
    if (sourceRef.var != targetVar) {
        // Distinct variables cannot overlap, so elements go across directly.
        for (int32_t k = 0; k < need; ++k)
            if (!storeElement(rt, targetVar, first + k, sourceElement(rt, source, from + k, scratch), timing, line))
                return false;
        return true;
    }
    // Within one array all reads come before the first store, so
    // overlapping ranges copy what was there.
    std::vector<Value> elements;
    elements.reserve(static_cast<size_t>(need));
    for (int32_t k = 0; k < need; ++k) elements.push_back(sourceElement(rt, source, from + k, scratch));
    for (int32_t k = 0; k < need; ++k)
        if (!storeElement(rt, targetVar, first + k, elements[k], timing, line)) return false;
    return true;
}

[[gnu::cold]] bool reportTooManyCallbacks(Runtime& rt, int32_t line) {
    return reportError(rt, line, "too many callbacks pending (" + std::to_string(kMaxPendingCallbacks) +
                                     " timer events and delayed pin drives)");
}

// The bus rule: bit k of the integer view goes to cell first + k; cells
// past the 64th take the sign bit.
bool spreadBits(Runtime& rt, int32_t var, int32_t first, int32_t last, double x, const Timing& timing,
                int32_t line) {
    if (!chargeWork(rt, static_cast<size_t>(last - first + 1), line)) return false;
    const int64_t bits = toInt64(x);
    const auto bitAt = [bits](int32_t k) { return k < 64 ? (bits >> k) & 1 : (bits < 0 ? 1 : 0); };
    const Variable& v = rt.program.variables[var];
    if (v.cls == VarClass::Pin) {
        // Each pin's drive straight into the run's list, with the delay
        // queuePinDrive would give it: worked out once for a low and once
        // for a high bit, and picked by the bit, since a count's bits
        // follow no pattern a branch could learn.
        double delayOf[2] = {0, 0};
        if (timing.mode == TimingMode::Relative) {
            delayOf[0] = timing.t2;
            delayOf[1] = timing.t1;
        } else if (timing.mode == TimingMode::Absolute) {
            delayOf[0] = delayOf[1] = timing.t1 - rt.effects->scriptTime();
        }
        for (double& delay : delayOf) delay = delay > 0 ? delay : 0;
        static constexpr DriveCode codeOf[2] = {DriveCode::Low, DriveCode::High};
        for (int32_t k = 0; k <= last - first; ++k) {
            const auto bit = static_cast<size_t>(bitAt(k));
            if (!rt.effects->drive(v.firstPin + first + k, codeOf[bit], delayOf[bit])) [[unlikely]]
                return reportTooManyCallbacks(rt, line);
        }
        return true;
    }
    Value bit;
    for (int32_t k = 0; k <= last - first; ++k) {
        setNumber(bit, static_cast<double>(bitAt(k)));
        if (!storeElement(rt, var, first + k, bit, timing, line)) return false;
    }
    return true;
}

// A plain number into cells first ... last: the common case, stored
// without building a Value for INT and FLOAT.
bool storeNumber(Runtime& rt, int32_t var, int32_t first, int32_t last, double x, const Timing& timing,
                 int32_t line) {
    if (last > first && !chargeWork(rt, static_cast<size_t>(last - first + 1), line)) return false;
    switch (rt.program.variables[var].cls) {
    case VarClass::Int:
        x = truncate(x);
        [[fallthrough]];
    case VarClass::Float:
        for (int32_t cell = first; cell <= last; ++cell) rt.writeNumber(var, cell, x);
        return true;
    case VarClass::Pin:
    case VarClass::Bool: return spreadBits(rt, var, first, last, x, timing, line);
    default: {
        const Value value = Value::ofNumber(x);
        for (int32_t cell = first; cell <= last; ++cell)
            if (!storeElement(rt, var, cell, value, timing, line)) return false;
        return true;
    }
    }
}

}  // namespace

bool assign(Runtime& rt, const Expr& target, const Expr* source, const Value* ready, const Timing& timing,
            int32_t line) {
    bool ok = true;
    if (ready == nullptr && storeNumericExpression(rt, target, *source, ok)) return ok;
    const Variable& var = rt.program.variables[target.var];
    int32_t first = 0;
    int32_t last = 0;
    if (var.isArray) {
        if (!cellsOf(rt, target, var, first, last)) return false;
    } else if (target.index1) {
        return reportError(rt, line, var.name + " is not an array");
    }
    if (ready == nullptr && source->kind == Expr::Var && namesManyCells(target, var) &&
        namesManyCells(*source, rt.program.variables[source->var]))
        return copyArray(rt, target.var, first, last, *source, timing, line);

    Operand x;
    Value scratch;
    if (ready != nullptr)
        x.value = ready;
    else if (!evaluateOperand(rt, *source, x, scratch))
        return false;
    if (x.value == nullptr) return storeNumber(rt, target.var, first, last, x.number, timing, line);
    const Value& value = *x.value;
    if ((var.cls == VarClass::Pin || var.cls == VarClass::Bool) && !value.isString && value.strength == -1)
        return spreadBits(rt, target.var, first, last, value.number, timing, line);
    if (last > first && !chargeWork(rt, static_cast<size_t>(last - first + 1), line)) return false;
    for (int32_t cell = first; cell <= last; ++cell)
        if (!storeElement(rt, target.var, cell, value, timing, line)) return false;
    return true;
}

bool assignNumber(Runtime& rt, const Expr& target, double x, const Timing& timing, int32_t line) {
    const Variable& var = rt.program.variables[target.var];
    return storeNumber(rt, target.var, 0, var.isArray ? var.high - var.low : 0, x, timing, line);
}

bool storeElement(Runtime& rt, int32_t var, int32_t cell, const Value& value, const Timing& timing, int32_t line) {
    const Variable& v = rt.program.variables[var];
    if (value.isString && v.cls != VarClass::String) {
        if (v.cls == VarClass::Pin) return reportError(rt, line, "cannot drive pin " + v.name + " with a string");
        return reportError(rt, line, "cannot assign a string to " + v.name);
    }
    switch (v.cls) {
    case VarClass::Bool: {
        const double level = value.number != 0 ? 1 : 0;
        if (value.prevLevel == -2) {
            rt.writeNumber(var, cell, level);
        } else {
            Value stored = Value::ofNumber(level);
            stored.prevLevel = value.prevLevel != 0 ? 1 : 0;
            rt.writeCell(var, cell, stored);
        }
        return true;
    }
    case VarClass::String: {
        // Copying a text costs its characters.
        if (value.isString && !chargeWork(rt, value.text.size(), line)) return false;
        char buffer[kNumberTextMax];
        rt.writeText(var, cell, valueTextInto(value, buffer));
        return true;
    }
    case VarClass::Pin: {
        const DriveCode code = value.strength >= 0   ? static_cast<DriveCode>(value.strength)
                               : value.number != 0 ? DriveCode::High
                                                   : DriveCode::Low;
        return drivePin(rt, v.firstPin + cell, code, timing, line);
    }
    case VarClass::Node:
        // A NODE output takes a new value at once, or slews to it linearly
        // when the assignment has AFTER or AT.
        rt.effects->setOutput(v.output, value.number, timing.mode, timing.t1);
        return true;
    case VarClass::Int: rt.writeNumber(var, cell, truncate(value.number)); return true;
    default: rt.writeNumber(var, cell, value.number); return true;
    }
}

bool drivePin(Runtime& rt, int32_t pin, DriveCode code, const Timing& timing, int32_t line) {
    if (queuePinDrive(rt, pin, code, timing)) return true;
    return reportTooManyCallbacks(rt, line);
}

bool queuePinDrive(Runtime& rt, int32_t pin, DriveCode code, const Timing& timing) {
    double delay = 0;
    if (timing.mode == TimingMode::Relative) {
        delay = drivesHigh(code) ? timing.t1 : timing.t2;
    } else if (timing.mode == TimingMode::Absolute) {
        delay = timing.t1 - rt.effects->scriptTime();
    }
    // A time in the past drives at once; so does a delay that is not a number.
    return rt.effects->drive(pin, code, delay > 0 ? delay : 0);
}

}  // namespace velmo
