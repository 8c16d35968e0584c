#include "interpreter/builtins.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/run_limits.h"
#include "interpreter/system_values.h"
#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

namespace {

constexpr double kPi = 3.141592653589793;
// Sizes the argument array in callBuiltin, whose count is bounded only by functionInfo's `most`; a
// function taking more arguments needs this raised too.
constexpr int kMaxArguments = 3;

// The first argument is a string.
bool needsText(FunctionForm form) { return form == FunctionForm::TextToNumber || form == FunctionForm::TextToText; }

// V(A): the voltage across a NODE, or of its node against ground.
double voltageAcross(Runtime& rt, const Variable& node) {
    const double a = rt.effects->nodeVoltage(node.nodeA);
    return node.nodeB >= 0 ? a - rt.effects->nodeVoltage(node.nodeB) : a;
}

// I(A): the current of a SENSE element or a NODE output.
double currentThrough(Runtime& rt, const Variable& node) {
    // A negative nodeB stands for ground, taken as 0 V.
    const double vb = node.nodeB >= 0 ? rt.effects->nodeVoltage(node.nodeB) : 0;
    // The drop is divided by 0.001, so 2 mV across the element reads as 2 A.
    if (node.sense >= 0) return (rt.effects->nodeVoltage(node.nodeA) - vb) / 0.001;
    const NodeOutput& output = rt.program.outputs[node.output];
    const double commanded = rt.effects->outputValue(node.output);
    // The floor of 0.001 keeps a commanded resistance of zero from dividing by zero, and a
    // negative one from reversing the current.
    if (output.isResistance) return (rt.effects->nodeVoltage(node.nodeA) - vb) / std::max(commanded, 0.001);
    if (output.isCurrent) return commanded;
    return rt.host->nodeCurrent(node.output);
}

double probe(Runtime& rt, const Expr& node) {
    const auto& args = node.args;
    if (args.empty()) return 0;
    const Variable& first = rt.program.variables[args[0]->var];
    if (node.op == Op::I) return currentThrough(rt, first);
    double v = voltageAcross(rt, first);
    if (args.size() > 1) v -= voltageAcross(rt, rt.program.variables[args[1]->var]);
    return v;
}

// Decimal digits of the integer part of |x| in 4-bit groups, lowest first.
double toBcd(double x) {
    // The sign is dropped. 25 packs as 5 | 2 << 4, which is 37.
    uint64_t rest = toUint64(std::fabs(x));
    uint64_t packed = 0;
    // Stopping at 64 keeps the shift defined: a 64-bit integer can have 20 digits, but only the
    // lowest 16 fit.
    for (int shift = 0; rest != 0 && shift < 64; shift += 4) {
        packed |= (rest % 10) << shift;
        rest /= 10;
    }
    return static_cast<double>(packed);
}

// Each 4-bit group of the integer part of |x| as a decimal digit.
double fromBcd(double x) {
    // Undoes toBcd: 37 is the groups 2 and 5, giving 25. A group above 9 still counts with its
    // weight, so 26 (groups 1 and 10) gives 20.
    uint64_t rest = toUint64(std::fabs(x));
    double value = 0;
    for (double weight = 1; rest != 0; weight *= 10) {
        value += static_cast<double>(rest & 15) * weight;
        rest >>= 4;
    }
    return value;
}

// 2^bits of the converters, the bit count truncated into 1 ... 32.
double converterSpan(double bits) { return std::ldexp(1.0, static_cast<int>(std::clamp<int64_t>(toInt64(bits), 1, 32))); }

// `out` may hold `text` itself: the part is cut out before `out` changes.
void substring(const std::string& text, double startArg, const double* countArg, Value& out) {
    // Positions count from 1, and a smaller start is raised to 1. Without a count the whole length
    // is asked for, which assign cuts off at the end of the text.
    const int64_t start = std::max<int64_t>(toInt64(startArg), 1);
    const int64_t count = countArg != nullptr ? toInt64(*countArg) : static_cast<int64_t>(text.size());
    std::string part;
    // A start past the end would make assign throw; here it leaves the part empty, as does a count
    // of zero or less.
    if (count > 0 && static_cast<int64_t>(text.size()) >= start)
        part.assign(text, static_cast<size_t>(start - 1), static_cast<size_t>(count));
    makeText(out);
    out.text = std::move(part);
}

double numericResult(int32_t op, double x, double y, double z) {
    switch (op) {
    case Op::Abs: return std::fabs(x);
    case Op::Sqrt: return std::sqrt(x);
    case Op::Sin: return std::sin(x);
    case Op::Cos: return std::cos(x);
    case Op::Tan: return std::tan(x);
    case Op::Asin: return std::asin(x);
    case Op::Acos: return std::acos(x);
    case Op::Atan: return std::atan(x);
    case Op::Exp: return std::exp(x);
    case Op::Log: return std::log(x);
    case Op::Log10: return std::log10(x);
    case Op::Int: return std::trunc(x);
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    case Op::Round: return std::round(x);
    // The fraction keeps the sign of x: -2.75 gives -0.75.
    case Op::Frac: return x - std::trunc(x);
    case Op::Min: return std::fmin(x, y);
    case Op::Max: return std::fmax(x, y);
    case Op::Pow: return std::pow(x, y);
    case Op::Deg: return x * 180 / kPi;
    case Op::Rad: return x * kPi / 180;
    case Op::Adc: {
        const double span = converterSpan(z);
        // Written as a negation so that a NaN reference also gives 0.
        if (!(y > 0)) return 0;
        // With x = 2.5, y = 5 and 8 bits, 0.5 * 256 gives 128. At x = y the product is 256, which
        // the outer min brings down to the top code, 255.
        return std::min(std::floor(std::clamp(x / y, 0.0, 1.0) * span), span - 1);
    }
    case Op::Dac: {
        const double span = converterSpan(z);
        // Code 128 with y = 5 and 8 bits gives 2.5. The top code, 255, gives about 4.98, one step
        // short of y.
        return std::clamp(std::floor(x), 0.0, span - 1) * y / span;
    }
    case Op::Bcd: return toBcd(x);
    case Op::Bin: return fromBcd(x);
    case Op::Bit: {
        // The clamp keeps the shift defined: a negative bit number reads bit 0, and one above 63
        // reads the sign bit.
        const auto n = static_cast<int>(std::clamp<int64_t>(toInt64(y), 0, 63));
        return static_cast<double>(toInt64(x) >> n & 1);
    }
    // The lower bound is tested first, so it wins for an x below it even when the bounds are
    // crossed. A NaN passes through.
    case Op::Limit: return x < y ? y : x > z ? z : x;
    default: return 0;
    }
}

}  // namespace

double analogueProbe(Runtime& rt, const Expr& node) { return probe(rt, node); }

// An op without a case in numericResult gives 0, and arguments the op does not use are ignored.
double numericFunction(int32_t op, double x, double y, double z) { return numericResult(op, x, y, z); }

// A null out.value means the result is out.number; otherwise out.value points at `scratch`, which
// must stay alive and unchanged until the result has been used.
bool callBuiltin(Runtime& rt, const Expr& node, Operand& out, Value& scratch) {
    out.value = nullptr;
    if (node.op == Op::V || node.op == Op::I) {
        out.number = probe(rt, node);
        return true;
    }
    const FunctionInfo info = functionInfo(node.op);
    const int count = static_cast<int>(node.args.size());
    if (count < info.fewest || count > info.most) {
        std::string message = node.text + " takes " + std::to_string(info.fewest);
        if (info.most != info.fewest) message += " or " + std::to_string(info.most);
        return reportError(rt, node.line, message + " argument(s)");
    }
    const bool textFirst = needsText(info.form);
    Operand args[kMaxArguments];
    // A string first argument stays in `scratch`; the numbers after it are
    // taken out of their value at once, so one more scratch serves them all.
    Value later;
    for (int i = 0; i < count; ++i) {
        if (!evaluateOperand(rt, *node.args[i], args[i], i == 0 || !textFirst ? scratch : later)) return false;
        const bool isText = args[i].value != nullptr && args[i].value->isString;
        const bool wantText = i == 0 && textFirst;
        if (isText != wantText)
            return reportError(rt, node.line, node.text + (wantText ? " needs a string" : " needs a number"));
        if (!isText) args[i].number = args[i].asNumber();
    }
    switch (node.op) {
    case Op::Asc: {
        // The unsigned cast gives bytes above 127 as 128 ... 255 instead of negative numbers. An
        // empty text gives 0.
        const std::string& text = args[0].value->text;
        out.number = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        return true;
    }
    case Op::Len: out.number = static_cast<double>(args[0].value->text.size()); return true;
    case Op::Substr:
        substring(args[0].value->text, args[1].number, count > 2 ? &args[2].number : nullptr, scratch);
        out.value = &scratch;
        return chargeWork(rt, scratch.text.size(), node.line);
    case Op::Chr:
        makeText(scratch);
        // Only the low byte counts: 321 gives the same character as 65.
        scratch.text.assign(1, static_cast<char>(toInt64(args[0].number) & 0xFF));
        out.value = &scratch;
        return true;
    default:
        out.number = numericResult(node.op, args[0].number, count > 1 ? args[1].number : 0, count > 2 ? args[2].number : 0);
        return true;
    }
}

}  // namespace velmo
