#include "interpreter/interpreter.h"

#include <cmath>
#include <iterator>
#include <string_view>

#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "interpreter/numeric_eval.h"
#include "interpreter/numeric_store.h"
#include "interpreter/rounding.h"
#include "interpreter/run_limits.h"
#include "interpreter/statements.h"
#include "interpreter/system_values.h"
#include "program/numeric.h"
#include "program/opcodes.h"

namespace velmo {

namespace {

// The statements that need more than the loop gives them in line. They
// read and set rt.pc themselves.
bool runOther(Runtime& rt, const Instr& s, int& result) {
    switch (s.kind) {
    case Instr::Assign: return runAssign(rt, s);
    case Instr::OnEvent: return runOnEvent(rt, s);
    case Instr::Callback:
    case Instr::Timer: return runSchedule(rt, s);
    case Instr::Print: return runPrint(rt, s);
    case Instr::Wait:
        result = 1;
        return runWait(rt, s);
    case Instr::Sleep:
        result = 1;
        return runSleep(rt, s);
    case Instr::Read: return runRead(rt, s);
    case Instr::Restore: rt.script.dataPointer = 0; return true;
    case Instr::Seed: return runSeed(rt, s);
    case Instr::Abort: runAbort(rt, s); return false;
    case Instr::Switch: return runSwitch(rt, s);
    case Instr::MapOn: runMapOn(rt, s); return true;
    case Instr::Send: return runSend(rt, s);
    default: return true;
    }
}

// NEXT: step the loop variable (a scalar INT or FLOAT), then loop while it
// has not passed the limit. The body has already run once: FOR tests only
// here. Sets `loops` when the loop goes on.
inline bool stepForLoop(Runtime& rt, const Instr& s, bool& loops) {
    double end = 0;
    if (!numberOf(rt, *s.expr1, end)) return false;
    double by = 1;
    if (s.expr2 && !numberOf(rt, *s.expr2, by)) return false;
    if (by == 0) return reportError(rt, s.line, "FOR STEP is zero");
    const int32_t var = s.target->var;
    const int32_t cell = rt.program.cellOf(var);
    const double stepped = by + rt.cells[cell].number;
    rt.writePlainNumberAt(cell, s.stepTruncates && rt.program.variables[var].cls == VarClass::Int ? truncate(stepped) : stepped);
    const double x = rt.cells[cell].number;
    loops = by > 0 ? x <= end : x >= end;
    return true;
}

// The store of a quick statement into its INT or FLOAT scalar.
inline void storeQuick(Runtime& rt, Value* cells, const QuickStatement& q, double x) {
    if (rt.journaling) [[unlikely]] return rt.journalThenWrite(cellIndexAt(q.target), x);
    numberAt(cells, q.target) = x;
}

// S = S + X: the text of X, as the + of a string and any value makes it,
// added to S. The characters added count as work, and S may not outgrow
// the string limit.
bool appendToText(Runtime& rt, int32_t var, std::string_view text, int32_t line) {
    const size_t length = rt.cells[rt.program.cellOf(var)].text.size() + text.size();
    if (length > kMaxStringLength) return chargeText(rt, length, line);
    if (!chargeWork(rt, text.size(), line)) return false;
    rt.appendText(var, 0, text);
    return true;
}

bool appendOperand(Runtime& rt, int32_t var, const Operand& x, int32_t line) {
    char buffer[kNumberTextMax];
    return appendToText(rt, var,
                        x.value != nullptr ? valueTextInto(*x.value, buffer)
                                           : std::string_view(buffer, formatNumberInto(x.number, buffer)),
                        line);
}

// The work a comparison of two texts costs, as the tree walk charges it: a
// written text as it is read, then both texts as they are compared.
bool chargeTextTest(Runtime& rt, const Expr& condition, size_t characters) {
    for (const ExprPtr& side : condition.args)
        if (side->kind == Expr::Text && !chargeWork(rt, side->text.size(), side->line)) return false;
    return chargeWork(rt, characters, condition.line);
}

}  // namespace

// Under GCC a quick statement ends by going straight on to the next one
// when the run may go on (no failure, a statement left, statements left in
// the budget), through a table of label addresses: each kind then has an
// indirect jump of its own, which the processor predicts far better than
// the one shared jump of a switch. Anything else goes back to the loop's
// head, which decides.
#if defined(__GNUC__)
#define VELMO_QUICK(kind)      \
    case QuickStatement::kind: \
    kind##_quick:
#define VELMO_NEXT_QUICK                                                  \
    if (!ok || pc >= size || steps >= kMaxStatementsPerRun) continue; \
    ++steps;                                                          \
    q = &quick[pc++];                                                 \
    goto* kQuickDispatch[q->kind]
#else
#define VELMO_QUICK(kind) case QuickStatement::kind:
#define VELMO_NEXT_QUICK continue
#endif

int runProgram(Runtime& rt) {
#if defined(__GNUC__)
    static const void* const kQuickDispatch[] = {
#define VELMO_QUICK_LABEL(kind) &&kind##_quick,
#define VELMO_QUICK_OPERATOR_LABELS(name, expression) \
    &&Test##name##_quick, &&Test##name##Constant_quick, &&Store##name##_quick, &&Store##name##Constant_quick,
        VELMO_QUICK_KINDS(VELMO_QUICK_LABEL, VELMO_QUICK_OPERATOR_LABELS)
#undef VELMO_QUICK_LABEL
#undef VELMO_QUICK_OPERATOR_LABELS
    };
    static_assert(std::size(kQuickDispatch) == QuickStatement::StoreNotEqualConstant + 1);
#endif
    const Instr* const code = rt.program.code.data();
    const QuickStatement* const quick = rt.program.quick.data();
    // No run adds or removes cells.
    Value* const cells = rt.cells.data();
    // A jump target outside the program ends the run like the end of the
    // program does; the unsigned view makes a negative one do the same.
    const auto size = static_cast<uint32_t>(rt.program.code.size());
    // The program counter and the statement count live in locals while the
    // loop runs the common statements itself, and go back to the Runtime
    // before anything else can look at them.
    auto pc = static_cast<uint32_t>(rt.pc);
    int32_t steps = rt.stepCount;
    int result = 0;
    bool ok = true;
    Value scratch;
    while (ok && result == 0 && pc < size) {
        // The only guard against a script that never yields: the simulator
        // call it runs in would otherwise never return.
        if (steps >= kMaxStatementsPerRun) [[unlikely]] {
            ok = reportError(rt, code[pc].line, kRanTooLong);
            break;
        }
        ++steps;
        const QuickStatement* q = &quick[pc++];
        switch (q->kind) {
        VELMO_QUICK(Jump) pc = static_cast<uint32_t>(q->jumpTo); VELMO_NEXT_QUICK;
#define VELMO_QUICK_CASES(name, expression)                                            \
    VELMO_QUICK(Test##name) {                                                          \
        const double a = numberAt(cells, q->left);                                        \
        const double b = numberAt(cells, q->right);                                       \
        if (static_cast<double>(expression) == 0) pc = static_cast<uint32_t>(q->jumpTo); \
        VELMO_NEXT_QUICK;                                                              \
    }                                                                                  \
    VELMO_QUICK(Test##name##Constant) {                                                \
        const double a = numberAt(cells, q->left);                                        \
        const double b = q->number;                                                    \
        if (static_cast<double>(expression) == 0) pc = static_cast<uint32_t>(q->jumpTo); \
        VELMO_NEXT_QUICK;                                                              \
    }                                                                                  \
    VELMO_QUICK(Store##name) {                                                         \
        const double a = numberAt(cells, q->left);                                        \
        const double b = numberAt(cells, q->right);                                       \
        const auto x = static_cast<double>(expression);                                \
        storeQuick(rt, cells, *q, q->truncates ? truncate(x) : x);                     \
        VELMO_NEXT_QUICK;                                                              \
    }                                                                                  \
    VELMO_QUICK(Store##name##Constant) {                                               \
        const double a = numberAt(cells, q->left);                                        \
        const double b = q->number;                                                    \
        const auto x = static_cast<double>(expression);                                \
        storeQuick(rt, cells, *q, q->truncates ? truncate(x) : x);                     \
        VELMO_NEXT_QUICK;                                                              \
    }
            VELMO_DOUBLE_OPERATORS(VELMO_QUICK_CASES)
#undef VELMO_QUICK_CASES
        VELMO_QUICK(TestCode) {
            const NumberResult x = runNumericCode(rt, *q->code);
            ok = x.ok;
            if (ok && x.value == 0) pc = static_cast<uint32_t>(q->jumpTo);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(StoreCode) {
            const NumberResult x = runNumericCode(rt, *q->code);
            ok = x.ok;
            if (ok) storeQuick(rt, cells, *q, q->truncates ? truncate(x.value) : x.value);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(ElementStore) ok = runNumericCode(rt, *q->code).ok; VELMO_NEXT_QUICK;
        VELMO_QUICK(Next) {
            const double limit = numberAt(cells, q->right);
            const double stepped = q->by + numberAt(cells, q->target);
            const double x = q->truncates ? truncate(stepped) : stepped;
            storeQuick(rt, cells, *q, x);
            if (q->by > 0 ? x <= limit : x >= limit) pc = static_cast<uint32_t>(q->jumpTo);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(NextConstant) {
            const double limit = q->number;
            const double stepped = q->by + numberAt(cells, q->target);
            const double x = q->truncates ? truncate(stepped) : stepped;
            storeQuick(rt, cells, *q, x);
            if (q->by > 0 ? x <= limit : x >= limit) pc = static_cast<uint32_t>(q->jumpTo);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(AppendText) {
            Operand x;
            ok = evaluateOperand(rt, *q->appended, x, scratch) && appendOperand(rt, q->var, x, code[pc - 1].line);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(Switch) {
            double x = 0;
            if (q->code != nullptr) {
                const NumberResult selector = evaluateCode(rt, *q->code);
                ok = selector.ok;
                x = selector.value;
            } else {
                x = numberAt(cells, q->left);
            }
            if (ok) pc = static_cast<uint32_t>(q->cases->target(x));
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(PinCopy) {
            // As the assignment drives a pin from a pin reading: high when
            // the source reads high, else low, the one bit charged as the
            // bus rule charges it.
            const DriveCode drive = pinIsHigh(rt, q->sourcePin) ? DriveCode::High : DriveCode::Low;
            const int32_t line = code[pc - 1].line;
            rt.stepCount = steps;
            ok = chargeWork(rt, 1, line) && drivePin(rt, q->pin, drive, Timing{}, line);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(StoreRemainder) {
            const NumericStep& remainder = q->code->steps[0];
            const double a = numberAt(cells, remainder.cell);
            if (std::fabs(a) < 2147483648.0) [[likely]] {
                storeQuick(rt, cells, *q, smallRemainder(a, remainder));
            } else {
                const NumberResult x = runNumericCode(rt, *q->code);
                ok = x.ok;
                if (ok) storeQuick(rt, cells, *q, x.value);
            }
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(TestText) {
            const std::string& left = q->leftText != nullptr ? *q->leftText : valueAt(cells, q->left).text;
            const std::string& right = q->rightText != nullptr ? *q->rightText : valueAt(cells, q->right).text;
            rt.stepCount = steps;
            ok = chargeTextTest(rt, *q->appended, left.size() + right.size());
            if (ok) {
                // As the operators compare two strings: = and <> by the
                // texts, the others byte by byte as unsigned, a proper
                // prefix first.
                const int order = std::string_view(left).compare(right);
                const bool holds = q->op == Op::Eq ? order == 0 : q->op == Op::Ne ? order != 0 : q->op == Op::Lt ? order < 0
                                   : q->op == Op::Le ? order <= 0 : q->op == Op::Gt ? order > 0 : order >= 0;
                if (!holds) pc = static_cast<uint32_t>(q->jumpTo);
            }
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(AppendChar) {
            const NumberResult x = evaluateNumber(rt, *q->appended);
            ok = x.ok;
            if (ok) {
                // CHR: the low byte of the integer view.
                const auto character = static_cast<char>(toInt64(x.value) & 0xFF);
                rt.stepCount = steps;
                ok = appendToText(rt, q->var, std::string_view(&character, 1), code[pc - 1].line);
            }
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(StoreAtIndex) {
            const Variable& array = rt.program.variables[q->var];
            const double index = numberAt(cells, q->left);
            const int32_t i = nearestIndex(index);
            if (indexOutside(array, i, index)) [[unlikely]] {
                ok = runNumericCode(rt, *code[pc - 1].numericCode).ok;   // reports the index
                VELMO_NEXT_QUICK;
            }
            double x = q->number;
            if (q->code != nullptr) {
                const NumberResult value = evaluateCode(rt, *q->code);
                ok = value.ok;
                x = value.value;
            } else if (!q->rightIsNumber) {
                x = numberAt(cells, q->right);
            }
            if (ok) rt.writePlainNumber(q->var, i - array.low, q->truncates ? truncate(x) : x);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(StoreNumber) storeQuick(rt, cells, *q, q->number); VELMO_NEXT_QUICK;
        VELMO_QUICK(StoreVariable) {
            const double x = numberAt(cells, q->right);
            storeQuick(rt, cells, *q, q->truncates ? truncate(x) : x);
            VELMO_NEXT_QUICK;
        }
        VELMO_QUICK(General) break;
        }
        const Instr& s = code[pc - 1];
        // Bulk work is checked against the statement count last stored:
        // anything from here on may charge some, also when it only
        // evaluates an index or a limit.
        rt.stepCount = steps;
        switch (s.kind) {
        case Instr::JumpIfFalse: {
            Operand condition;
            ok = evaluateOperand(rt, *s.expr1, condition, scratch);
            if (ok && !(condition.value != nullptr ? isTrue(*condition.value) : condition.number != 0))
                pc = static_cast<uint32_t>(s.jumpTo);
            continue;
        }
        case Instr::Assign:
            if (s.timing == TimingMode::None && storeNumericExpression(rt, *s.target, *s.expr1, ok)) continue;
            break;
        case Instr::ForNext: {
            bool loops = false;
            ok = stepForLoop(rt, s, loops);
            if (ok && loops) pc = static_cast<uint32_t>(s.jumpTo);
            continue;
        }
        case Instr::End:
            rt.pc = static_cast<int32_t>(pc);
            return 0;
        default: break;
        }
        rt.pc = static_cast<int32_t>(pc);
        ok = runOther(rt, s, result);
        pc = static_cast<uint32_t>(rt.pc);
    }
    rt.pc = static_cast<int32_t>(pc);
    rt.stepCount = steps;
    return ok ? result : -1;
}

#undef VELMO_QUICK
#undef VELMO_NEXT_QUICK

bool reportError(Runtime& rt, int32_t line, const std::string& message) {
    if (rt.errorText.empty()) rt.errorText = messageText({line, DiagnosticId::RunError, message});
    return false;
}

}  // namespace velmo
