#include "interpreter/interpreter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string_view>

#include "interpreter/arithmetic.h"
#include "interpreter/assign.h"
#include "interpreter/builtins.h"
#include "interpreter/evaluate.h"
#include "interpreter/operators.h"
#include "program/rounding.h"
#include "interpreter/run_limits.h"
#include "interpreter/statements.h"
#include "interpreter/system_values.h"
#include "program/numeric.h"
#include "program/opcodes.h"

namespace velmo {

namespace {

// The store of an instruction into its INT or FLOAT scalar or partial
// result; an analogue evaluation journals it.
template <bool Journaling>
inline void storeResult(Runtime& rt, Value* cells, const Instruction& q, double x) {
    if constexpr (Journaling) rt.journalThenWrite(cellIndexAt(q.target), x);
    else numberAt(cells, q.target) = x;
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

// The instruction a jump of `q` goes to: its distance in bytes, which
// takes no multiplication by the size of an instruction.
inline const Instruction* jump(const Instruction* q, int32_t distance) {
    return reinterpret_cast<const Instruction*>(reinterpret_cast<const char*>(q) + distance);
}

// The element `index` selects of the array of a ReadElement or
// StoreAtIndex, nearestIndex(index); false when it lies outside, as
// indexOutside tells. A whole index is its own element.
inline bool elementAt(const Instruction& q, double index, int32_t& i) {
    if (q.wholeIndex) {
        if (!(index >= q.low && index <= q.high)) return false;
        i = static_cast<int32_t>(index);
        return true;
    }
    i = nearestIndex(index);
    return !(i < q.low || i > q.high || (i == kNanIndex && std::isnan(index)));
}

// "index I outside NAME[LOW..HIGH]" at the line of the index.
[[gnu::noinline]] bool indexError(Runtime& rt, const Instruction& q, double index) {
    return reportIndexOutside(rt, rt.program.variables[q.var], index, q.expr->index1->line);
}

// "division by zero" at the line of the operator.
[[gnu::noinline]] bool divisionByZero(Runtime& rt, const Instruction& q) {
    return reportError(rt, q.expr->line, "division by zero");
}

// An instruction of an element store's value fails: the tree walk checks
// the store's index before it makes the value, so an index outside is the
// error; else `q`'s own.
[[gnu::noinline]] bool storeIndexOutside(Runtime& rt, const Instruction& q) {
    if (q.storeAfter == 0) return false;
    const Instruction& store = (&q)[q.storeAfter];
    const double index = numberAt(rt.cells.data(), store.left);
    int32_t i = 0;
    if (elementAt(store, index, i)) return false;
    indexError(rt, store, index);
    return true;
}

// A PRINT item that is a text: a written one is charged as it is read,
// then as it is printed, as the tree walk charges it.
[[gnu::noinline]] bool printTextItem(Runtime& rt, const Instruction& q, const Value* cells, std::string& text) {
    const Instr& s = rt.program.code[q.instr];
    if (q.leftText == nullptr) return printValue(rt, s, text, valueAt(cells, q.left));
    return chargeWork(rt, q.leftText->size(), q.expr->line) && printText(rt, s, text, *q.leftText);
}

// A function of the first `arguments` cells of a Call; those it is not
// given are 0.
[[gnu::noinline]] double callFunction(const Instruction& q, const Value* cells) {
    const double x = q.arguments > 0 ? numberAt(cells, q.left) : 0;
    const double y = q.arguments > 1 ? numberAt(cells, q.right) : 0;
    const double z = q.arguments > 2 ? numberAt(cells, q.third) : 0;
    return numericFunction(q.op, x, y, z);
}

}  // namespace

// Under GCC an instruction ends by going straight on to the next one
// through a table of label addresses: each kind then has an indirect jump
// of its own, which the processor predicts far better than the one shared
// jump of a switch.
//
// The statement count is the only guard against a script that never
// yields: the simulator call it runs in would otherwise never return. The
// loop counts the statements of a straight line of instructions (a
// block: from where a jump lands to the next instruction that may
// jump) at once, where it enters the block; within it, the count is exact
// less the statements still ahead (`after`). When a block would pass the
// limit, the rest of the run is counted statement by statement (Exact),
// so that the run stops at the very statement the limit falls on.
#if defined(__GNUC__)
#define VELMO_CASE(kind)     \
    case Instruction::kind: \
    kind##_op:
#define VELMO_GO goto* kDispatch[q->kind]
#else
#define VELMO_CASE(kind) case Instruction::kind:
#define VELMO_GO continue
#endif
// An opcode that charges bulk work has the exact statement count stored
// first, as the charge checks it.
#define VELMO_OPCODE(kind) \
    VELMO_CASE(kind)       \
    if constexpr (chargesWork(Instruction::kind)) rt.stepCount = VELMO_COUNT;
// Coverage counts where the statement count charges: the block the count
// charges from `from` on is entered there, and where the count takes back
// the rest of a block, the run left it after `from` (statementHits turns
// both into each statement's runs). The instruction carries its own index,
// which spares the division of a pointer difference by the size of an
// instruction at every block.
#define VELMO_ENTERED(from) \
    if constexpr (Covering) ++coverage.entered[(from)->at]
#define VELMO_LEFT(from) \
    if constexpr (Covering) ++coverage.left[(from)->at]
#define VELMO_COUNT_STATEMENT                                        \
    {                                                                \
        steps += q->first + q->fusedJump;                            \
        if (steps > kMaxStatementsPerRun) [[unlikely]] goto overLimit; \
        VELMO_ENTERED(q);                                            \
        VELMO_LEFT(q);                                               \
    }
// On to the next instruction of a block.
#define VELMO_NEXT(next)                           \
    {                                              \
        q = (next);                                \
        if constexpr (Exact) VELMO_COUNT_STATEMENT \
        VELMO_GO;                                  \
    }
// On to where an instruction that may jump goes: a block begins.
#define VELMO_JUMP(next)                                                      \
    {                                                                         \
        q = (next);                                                           \
        if constexpr (Exact) {                                                \
            VELMO_COUNT_STATEMENT                                             \
        } else {                                                              \
            if (steps + q->weight > kMaxStatementsPerRun) [[unlikely]]        \
                goto overLimit;                                               \
            steps += q->weight;                                               \
            VELMO_ENTERED(q);                                                 \
        }                                                                     \
        VELMO_GO;                                                             \
    }
// The same from a jump fused with its test (Loop##op), which counts the
// test as well.
#define VELMO_LOOP(next)                                     \
    {                                                        \
        if constexpr (Exact) {                               \
            VELMO_JUMP(next)                                 \
        } else {                                             \
            const Instruction* to = (next);               \
            if (steps + 1 + to->weight > kMaxStatementsPerRun) [[unlikely]] { \
                q = jump(q, q->via);                         \
                goto overLimit;                              \
            }                                                \
            steps += 1 + to->weight;                         \
            q = to;                                          \
            VELMO_ENTERED(q);                                \
            VELMO_GO;                                        \
        }                                                    \
    }
// The exact count at `q`.
#define VELMO_COUNT (Exact ? steps : steps - q->after)

// An instruction's value into its cell, truncated for an INT.
#define VELMO_STORE(value)                                                \
    do {                                                                  \
        const double stored = (value);                                    \
        storeResult<Journaling>(rt, cells, *q, q->truncates ? truncate(stored) : stored); \
    } while (0)
// The same, then on to the next instruction; one that takes the value as
// it is made (a Previous form, `handsOn`) has it from a register, not read
// back from the cell it was just stored in, so that a chain of operations
// does not wait for each store. The value lives in `made` only from here to
// the instruction that takes it, where nothing is called: it stays in a
// register.
#define VELMO_MADE(value)                                                 \
    {                                                                     \
        double kept = (value);                                            \
        if (q->truncates) [[unlikely]]                                    \
            kept = truncate(kept);                                        \
        storeResult<Journaling>(rt, cells, *q, kept);                     \
        if (q->handsOn) {                                                 \
            made = kept;                                                  \
            goto handOn;                                                  \
        }                                                                 \
        VELMO_NEXT(q + 1);                                                \
    }

// An instruction that fails reports its error, or the index error of the
// element store its value is for: the run ends there.
#define VELMO_FAIL(report)                            \
    {                                                 \
        if (!storeIndexOutside(rt, *q)) report;       \
        goto failedIn;                                \
    }

// A statement run by a function of its own: the count goes back to the
// Runtime first, as bulk work is checked against it (anything the
// function does may charge some, also when it only evaluates an index or
// a limit). The statement after it comes next, unless `pc` changes.
#define VELMO_STATEMENT                  \
    if constexpr (!Exact) VELMO_LEFT(q); \
    steps = VELMO_COUNT;                 \
    rt.stepCount = steps;                \
    pc = static_cast<uint32_t>(q->instr + 1);
// The same for a function of the statement's Instr `s` that reads the
// statement to go on at from rt.pc, and sets it there.
#define VELMO_RUN(call)                              \
    {                                                \
        VELMO_STATEMENT                              \
        const Instr& s = program.code[q->instr];     \
        rt.pc = static_cast<int32_t>(pc);            \
        ok = (call);                                 \
        pc = static_cast<uint32_t>(rt.pc);           \
        goto statementDone;                          \
    }

namespace {

// Where a loop that keeps coverage counts writes them.
struct CoverageSlots {
    uint64_t* entered = nullptr;
    uint64_t* left = nullptr;
};

// The loop, made ten times: with every store journaled for an analogue
// evaluation, and without, so that no store asks which; counting blocks,
// counting each statement, and running an expression's instructions for
// the tree walk; keeping coverage counts, and not (an expression's
// instructions keep none: they are no statements). It starts at `q`, the
// first of a statement's (or an expression's) instructions, with `steps`
// statements run before it; an expression leaves its value in `value`. A
// statement's tree walk evaluates into `scratch`.
template <bool Journaling, bool Exact, bool Expression, bool Covering>
int runInstructions(Runtime& rt, const Instruction* q, int32_t steps, double* value, Value* scratch) {
#if defined(__GNUC__)
    static const void* const kDispatch[] = {
#define VELMO_OPCODE_LABEL(kind, operands, flags, what) &&kind##_op,
#define VELMO_FAMILY_LABELS(name, expression) VELMO_OPERATOR_OPCODES(VELMO_OPCODE_LABEL, name)
        VELMO_OPCODES(VELMO_OPCODE_LABEL, VELMO_FAMILY_LABELS)
#undef VELMO_OPCODE_LABEL
#undef VELMO_FAMILY_LABELS
    };
    static_assert(std::size(kDispatch) == Instruction::OpcodeCount);
#endif
    // Only the instruction, the cells, the count and the Runtime stay
    // in registers; everything else is read from the program where a rarer
    // instruction needs it (jumps are relative for that reason).
    const Program& program = rt.program;
    // No run adds or removes cells.
    Value* const cells = rt.cells.data();
    [[maybe_unused]] const CoverageSlots coverage =
        Covering ? CoverageSlots{rt.coverage.entered.data(), rt.coverage.left.data()} : CoverageSlots{};
    // The statement count lives in `steps` while the loop runs, and goes
    // back to the Runtime before anything else can look at it.
    int result = 0;
    // The value an instruction hands on to the next (VELMO_MADE).
    double made = 0;
    // A statement run by its function: where the run goes on, and whether
    // it failed.
    uint32_t pc = 0;
    bool ok = true;
enter:
    // `q` begins a statement, reached other than by a jump.
    if constexpr (Exact) {
        VELMO_COUNT_STATEMENT
    } else {
        const int32_t block = q->first + q->after;
        if (steps + block > kMaxStatementsPerRun) [[unlikely]] goto overLimit;
        steps += block;
        VELMO_ENTERED(q);
    }
    for (;;) {
        switch (q->kind) {
        VELMO_OPCODE(Leave)
            rt.pc = static_cast<int32_t>(program.code.size());
            goto done;
        VELMO_OPCODE(Return)
            if constexpr (Expression) {
                *value = numberAt(cells, q->left);
                return 0;
            }
            goto done;
        VELMO_OPCODE(Jump) VELMO_JUMP(jump(q, q->jumpTo));
#define VELMO_OPERATOR_CASES(name, expression)                                              \
    VELMO_OPCODE(Test##name) VELMO_OPCODE(Test##name##Previous) {                         \
        const double a = numberAt(cells, q->left);                                       \
        const double b = numberAt(cells, q->right);                                      \
        VELMO_JUMP(static_cast<double>(expression) == 0 ? jump(q, q->jumpTo) : q + 1);    \
    }                                                                                    \
    VELMO_OPCODE(Test##name##Constant) VELMO_OPCODE(Test##name##PreviousConstant) {       \
        const double a = numberAt(cells, q->left);                                       \
        const double b = q->number;                                                      \
        VELMO_JUMP(static_cast<double>(expression) == 0 ? jump(q, q->jumpTo) : q + 1);    \
    }                                                                                    \
    VELMO_OPCODE(Loop##name) {                                                            \
        const double a = numberAt(cells, q->left);                                       \
        const double b = numberAt(cells, q->right);                                      \
        VELMO_LOOP(static_cast<double>(expression) == 0 ? jump(q, q->jumpTo) : jump(q, q->via) + 1); \
    }                                                                                    \
    VELMO_OPCODE(Loop##name##Constant) {                                                  \
        const double a = numberAt(cells, q->left);                                       \
        const double b = q->number;                                                      \
        VELMO_LOOP(static_cast<double>(expression) == 0 ? jump(q, q->jumpTo) : jump(q, q->via) + 1); \
    }                                                                                    \
    VELMO_OPCODE(Store##name) VELMO_OPCODE(Store##name##Previous)                         \
    VELMO_OPCODE(Store##name##CellPrevious) {                                             \
        const double a = numberAt(cells, q->left);                                       \
        const double b = numberAt(cells, q->right);                                      \
        VELMO_MADE(static_cast<double>(expression));                                     \
    }                                                                                    \
    VELMO_OPCODE(Store##name##Constant) VELMO_OPCODE(Store##name##PreviousConstant) {     \
        const double a = numberAt(cells, q->left);                                       \
        const double b = q->number;                                                      \
        VELMO_MADE(static_cast<double>(expression));                                     \
    }                                                                                    \
    VELMO_OPCODE(Store##name##ConstantLeft) {                                             \
        const double a = q->number;                                                      \
        const double b = numberAt(cells, q->right);                                      \
        VELMO_MADE(static_cast<double>(expression));                                     \
    }
            VELMO_DOUBLE_OPERATORS(VELMO_OPERATOR_CASES)
#undef VELMO_OPERATOR_CASES
        VELMO_OPCODE(Divide) {
            const double b = numberAt(cells, q->right);
            if (b == 0) [[unlikely]] VELMO_FAIL(divisionByZero(rt, *q));
            VELMO_MADE(numberAt(cells, q->left) / b);
        }
        VELMO_OPCODE(DivideConstant) {
            if (q->number == 0) [[unlikely]] VELMO_FAIL(divisionByZero(rt, *q));
            VELMO_MADE(numberAt(cells, q->left) / q->number);
        }
        VELMO_OPCODE(DivideByCell) {
            const double b = numberAt(cells, q->right);
            if (b == 0) [[unlikely]] VELMO_FAIL(divisionByZero(rt, *q));
            VELMO_MADE(q->number / b);
        }
        VELMO_OPCODE(Remainder) {
            const double a = numberAt(cells, q->left);
            double x = 0;
            if (std::fabs(a) < 2147483648.0) [[likely]] {
                x = smallRemainder(a, q->magic, q->divisor);
            } else {
                // A dividend beyond 32 bits: the integer view's remainder,
                // which a divisor of 1 or more never makes fail. Its own
                // variable, so that x need not live in memory.
                double wide = 0;
                remainderOf(a, q->number, &wide);
                x = wide;
            }
            VELMO_MADE(x);
        }
        VELMO_OPCODE(Modulo) {
            double x = 0;
            if (!remainderOf(numberAt(cells, q->left), numberAt(cells, q->right), &x))
                VELMO_FAIL(divisionByZero(rt, *q));
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(ModuloConstant) {
            double x = 0;
            if (!remainderOf(numberAt(cells, q->left), q->number, &x)) VELMO_FAIL(divisionByZero(rt, *q));
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(IntegerOperator) {
            double x = 0;
            if (!integerView(q->op, numberAt(cells, q->left), numberAt(cells, q->right), &x))
                VELMO_FAIL(divisionByZero(rt, *q));
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(BitAndConstant) {
            // In line where the plain cast is exact; NaN, the infinities and
            // huge values take the integer view's own rules.
            const double a = numberAt(cells, q->left);
            double x = 0;
            if (std::fabs(a) < 9.0e18) [[likely]]
                x = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(a)) & q->magic));
            else
                integerView(Op::BitAnd, a, q->number, &x);
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(Unary) VELMO_STORE(applyUnary(q->op, numberAt(cells, q->left))); VELMO_NEXT(q + 1);
        VELMO_OPCODE(Truth) VELMO_STORE(numberAt(cells, q->left) != 0 ? 1.0 : 0.0); VELMO_NEXT(q + 1);
        VELMO_OPCODE(AndJump) {
            if (numberAt(cells, q->left) != 0) VELMO_JUMP(q + 1);
            storeResult<Journaling>(rt, cells, *q, 0);  // a false -0 still gives 0
            VELMO_JUMP(jump(q, q->jumpTo));
        }
        VELMO_OPCODE(OrJump) {
            if (numberAt(cells, q->left) == 0) VELMO_JUMP(q + 1);
            storeResult<Journaling>(rt, cells, *q, 1);
            VELMO_JUMP(jump(q, q->jumpTo));
        }
        VELMO_OPCODE(Length) VELMO_STORE(static_cast<double>(valueAt(cells, q->left).text.size())); VELMO_NEXT(q + 1);
        VELMO_OPCODE(Call) {
            const double x = callFunction(*q, cells);
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(Computed) {
            const double x = computedValue(rt, program.variables[q->var]);
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(Probe) {
            const double x = analogueProbe(rt, *q->expr);
            VELMO_STORE(x);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(ReadElement) {
            int32_t i = 0;
            const double index = numberAt(cells, q->left);
            if (!elementAt(*q, index, i)) [[unlikely]] VELMO_FAIL(indexError(rt, *q, index));
            VELMO_MADE(numberAt(cells, q->right + cellOffset(i)));
        }
        VELMO_OPCODE(CheckIndex) {
            int32_t i = 0;
            const double index = numberAt(cells, q->left);
            if (!elementAt(*q, index, i)) [[unlikely]] VELMO_FAIL(indexError(rt, *q, index));
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(Next) {
            const double limit = numberAt(cells, q->right);
            const double stepped = q->by + numberAt(cells, q->target);
            const double x = q->truncates ? truncate(stepped) : stepped;
            storeResult<Journaling>(rt, cells, *q, x);
            VELMO_JUMP((q->by > 0 ? x <= limit : x >= limit) ? jump(q, q->jumpTo) : q + 1);
        }
        VELMO_OPCODE(NextConstant) {
            const double limit = q->number;
            const double stepped = q->by + numberAt(cells, q->target);
            const double x = q->truncates ? truncate(stepped) : stepped;
            storeResult<Journaling>(rt, cells, *q, x);
            VELMO_JUMP((q->by > 0 ? x <= limit : x >= limit) ? jump(q, q->jumpTo) : q + 1);
        }
        VELMO_OPCODE(NextUp) {
            const double x = q->by + numberAt(cells, q->target);
            storeResult<Journaling>(rt, cells, *q, x);
            VELMO_JUMP(x <= numberAt(cells, q->right) ? jump(q, q->jumpTo) : q + 1);
        }
        VELMO_OPCODE(NextUpConstant) {
            const double x = q->by + numberAt(cells, q->target);
            storeResult<Journaling>(rt, cells, *q, x);
            VELMO_JUMP(x <= q->number ? jump(q, q->jumpTo) : q + 1);
        }
        VELMO_OPCODE(AppendText) {
            Operand x;
            if (!evaluateOperand(rt, *q->expr, x, *scratch) || !appendOperand(rt, q->var, x, program.code[q->instr].line))
                goto failedIn;
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(Switch) VELMO_JUMP(jump(q, q->cases->target(numberAt(cells, q->left))));
        VELMO_OPCODE(PinCopy) {
            // As the assignment drives a pin from a pin reading: high when
            // the source reads high, else low, the one bit charged as the
            // bus rule charges it.
            const DriveCode drive = pinIsHigh(rt, q->sourcePin) ? DriveCode::High : DriveCode::Low;
            const int32_t line = program.code[q->instr].line;
            if (!chargeWork(rt, 1, line) || !drivePin(rt, q->pin, drive, Timing{}, line)) goto failedIn;
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(TestText) {
            const std::string& left = q->leftText != nullptr ? *q->leftText : valueAt(cells, q->left).text;
            const std::string& right = q->rightText != nullptr ? *q->rightText : valueAt(cells, q->right).text;
            if (!chargeTextTest(rt, *q->expr, left.size() + right.size())) goto failedIn;
            // As the operators compare two strings: = and <> by the texts,
            // the others byte by byte as unsigned, a proper prefix first.
            const int order = std::string_view(left).compare(right);
            const bool holds = q->op == Op::Eq ? order == 0 : q->op == Op::Ne ? order != 0 : q->op == Op::Lt ? order < 0
                               : q->op == Op::Le ? order <= 0 : q->op == Op::Gt ? order > 0 : order >= 0;
            VELMO_JUMP(holds ? q + 1 : jump(q, q->jumpTo));
        }
        VELMO_OPCODE(AppendChar) {
            // CHR: the low byte of the integer view.
            const auto character = static_cast<char>(toInt64(numberAt(cells, q->right)) & 0xFF);
            if (!appendToText(rt, q->var, std::string_view(&character, 1), program.code[q->instr].line)) goto failedIn;
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(StoreAtIndex) {
            int32_t i = 0;
            const double index = numberAt(cells, q->left);
            if (!elementAt(*q, index, i)) [[unlikely]] VELMO_FAIL(indexError(rt, *q, index));
            const double x = q->rightIsNumber ? q->number : numberAt(cells, q->right);
            const CellOffset cell = q->target + cellOffset(i);
            if constexpr (Journaling) rt.journalThenWrite(cellIndexAt(cell), q->truncates ? truncate(x) : x);
            else numberAt(cells, cell) = q->truncates ? truncate(x) : x;
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(Substring) {
            // As SUBSTR makes the part (its characters charged) and the
            // assignment copies it (charged again).
            const std::string& text = valueAt(cells, q->left).text;
            const int64_t start = std::max<int64_t>(toInt64(q->rightIsNumber ? q->number : numberAt(cells, q->right)), 1);
            const int64_t count = !q->hasCount ? static_cast<int64_t>(text.size())
                                               : toInt64(q->countIsNumber ? q->count : numberAt(cells, q->countCell));
            std::string_view part;
            if (count > 0 && static_cast<int64_t>(text.size()) >= start)
                part = std::string_view(text).substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
            if (!chargeWork(rt, part.size(), q->expr->line) ||
                !chargeWork(rt, part.size(), program.code[q->instr].line))
                goto failedIn;
            rt.writeText(q->var, 0, part);
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(PrintNumber) {
            std::string& text = valueAt(cells, q->target).text;
            if (q->op == 0) text.clear();  // the statement's first item
            appendNumber(text, q->rightIsNumber ? q->number : numberAt(cells, q->right));
            if (program.code[q->instr].spacedAfter(static_cast<size_t>(q->op))) text += ' ';
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(PrintText) {
            std::string& text = valueAt(cells, q->target).text;
            if (q->op == 0) text.clear();  // the statement's first item
            if (!printTextItem(rt, *q, cells, text)) goto failedIn;
            if (program.code[q->instr].spacedAfter(static_cast<size_t>(q->op))) text += ' ';
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(PrintValue) {
            std::string& text = valueAt(cells, q->target).text;
            if (q->op == 0) text.clear();  // the statement's first item
            const Value* item = evaluateRef(rt, *q->expr, *scratch);
            if (item == nullptr || !printValue(rt, program.code[q->instr], text, *item)) goto failedIn;
            if (program.code[q->instr].spacedAfter(static_cast<size_t>(q->op))) text += ' ';
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(PrintLine) {
            if (!endPrint(rt, program.code[q->instr], valueAt(cells, q->target).text)) goto failedIn;
            VELMO_NEXT(q + 1);
        }
        VELMO_OPCODE(StoreNumber) storeResult<Journaling>(rt, cells, *q, q->number); VELMO_NEXT(q + 1);
        VELMO_OPCODE(StoreVariable) VELMO_STORE(numberAt(cells, q->right)); VELMO_NEXT(q + 1);
#define VELMO_PRODUCT_CASE(kind, combined)                                                        \
    VELMO_OPCODE(kind) {                                                                      \
        /* S + X * K as one dispatch: the product into its cell, then the */                  \
        /* next instruction's sum or difference of it, as that one would. */                  \
        double product = numberAt(cells, q->left) * q->number;                                \
        if (q->truncates) [[unlikely]]                                                        \
            product = truncate(product);                                                      \
        storeResult<Journaling>(rt, cells, *q, product);                                      \
        q = q + 1;                                                                            \
        if constexpr (Exact) VELMO_COUNT_STATEMENT                                            \
        const double a = numberAt(cells, q->left);                                            \
        VELMO_MADE(combined);                                                                 \
    }
        VELMO_PRODUCT_CASE(AddProduct, a + product)
        VELMO_PRODUCT_CASE(SubProduct, a - product)
#undef VELMO_PRODUCT_CASE
        // The statements run by functions of their own, counted already.
        VELMO_OPCODE(If) {
            VELMO_STATEMENT
            const Instr& s = program.code[q->instr];
            bool jumps = false;
            ok = runCondition(rt, s, *scratch, jumps);
            if (ok && jumps) pc = static_cast<uint32_t>(s.jumpTo);
            goto statementDone;
        }
        VELMO_OPCODE(NextAny) {
            VELMO_STATEMENT
            const Instr& s = program.code[q->instr];
            bool jumps = false;
            ok = runNext(rt, s, *q, jumps);
            if (ok && jumps) pc = static_cast<uint32_t>(s.jumpTo);
            goto statementDone;
        }
        VELMO_OPCODE(End) {
            VELMO_STATEMENT
            rt.pc = static_cast<int32_t>(pc);
            goto done;
        }
        VELMO_OPCODE(Assign) VELMO_RUN(runAssign(rt, s, *q));
        VELMO_OPCODE(OnEvent) VELMO_RUN(runOnEvent(rt, s, *q));
        VELMO_OPCODE(Callback) VELMO_RUN(runSchedule(rt, s, *q));
        VELMO_OPCODE(Timer) VELMO_RUN(runSchedule(rt, s, *q));
        VELMO_OPCODE(Print) VELMO_RUN(runPrint(rt, s));
        VELMO_OPCODE(Wait) {
            result = 1;
            VELMO_RUN(runWait(rt, s, *q));
        }
        VELMO_OPCODE(Sleep) {
            result = 1;
            VELMO_RUN(runSleep(rt, s, *q));
        }
        VELMO_OPCODE(Read) VELMO_RUN(runRead(rt, s));
        VELMO_OPCODE(Restore) {
            VELMO_STATEMENT
            rt.script.dataPointer = 0;
            goto statementDone;
        }
        VELMO_OPCODE(Seed) VELMO_RUN(runSeed(rt, s, *q));
        VELMO_OPCODE(Abort) VELMO_RUN((runAbort(rt, s, *q), false));
        VELMO_OPCODE(SwitchValue) VELMO_RUN(runSwitch(rt, s, *q));
        VELMO_OPCODE(MapOn) VELMO_RUN((runMapOn(rt, s), true));
        VELMO_OPCODE(Send) VELMO_RUN(runSend(rt, s));
        case Instruction::OpcodeCount: goto done;
        }
    }
handOn:
    // The instruction after one that handed its value on, `made`: a
    // Previous form takes it from there (elsewhere the same opcodes read
    // both operands from their cells, where the value is too).
    q = q + 1;
    if constexpr (Exact) VELMO_COUNT_STATEMENT
    switch (q->kind) {
#define VELMO_HANDED_CASES(name, expression)                                                 \
    case Instruction::Store##name##Previous: {                                            \
        const double a = made;                                                           \
        const double b = numberAt(cells, q->right);                                      \
        VELMO_MADE(static_cast<double>(expression));                                     \
    }                                                                                    \
    case Instruction::Store##name##PreviousConstant: {                                    \
        const double a = made;                                                           \
        const double b = q->number;                                                      \
        VELMO_MADE(static_cast<double>(expression));                                     \
    }                                                                                    \
    case Instruction::Store##name##CellPrevious: {                                        \
        const double a = numberAt(cells, q->left);                                       \
        const double b = made;                                                           \
        VELMO_MADE(static_cast<double>(expression));                                     \
    }                                                                                    \
    case Instruction::Test##name##Previous: {                                             \
        const double a = made;                                                           \
        const double b = numberAt(cells, q->right);                                      \
        VELMO_JUMP(static_cast<double>(expression) == 0 ? jump(q, q->jumpTo) : q + 1);    \
    }                                                                                    \
    case Instruction::Test##name##PreviousConstant: {                                     \
        const double a = made;                                                           \
        const double b = q->number;                                                      \
        VELMO_JUMP(static_cast<double>(expression) == 0 ? jump(q, q->jumpTo) : q + 1);    \
    }
        VELMO_DOUBLE_OPERATORS(VELMO_HANDED_CASES)
#undef VELMO_HANDED_CASES
    default: VELMO_GO;
    }
statementDone:
    // A statement run by its function goes on at `pc`: a WAIT or SLEEP, or
    // a statement past the program, ends the run.
    rt.pc = static_cast<int32_t>(pc);
    if (!ok) goto failed;
    if (result != 0 || pc > program.code.size()) goto done;
    q = program.instructions.data() + program.statementStart[pc];
    goto enter;
overLimit:
    // The count passes the limit at `q`: counting blocks, the run goes on
    // counting each statement from `q`, `steps` the count before it; else
    // the run ends here.
    if constexpr (Exact) {
        steps -= q->first + q->fusedJump;
        if (q->fusedJump && steps + q->first <= kMaxStatementsPerRun) {
            // A jump fused with its test: the jump alone, then the test
            // counts.
            steps += q->first;
            q = jump(q, q->via);
            goto enter;
        }
        reportError(rt, program.code[q->instr].line, kRanTooLong);
        rt.pc = q->instr;
        goto failed;
    } else {
        return runInstructions<Journaling, true, Expression, Covering>(rt, q, steps, value, scratch);
    }
failedIn:
    // An expression's instructions leave the statement that runs them its
    // count and its place.
    if constexpr (Expression) return -1;
    if constexpr (!Exact) VELMO_LEFT(q);
    steps = VELMO_COUNT;
    rt.pc = q->instr + 1;
failed:
    rt.stepCount = steps;
    return -1;
done:
    rt.stepCount = steps;
    return result;
}

#undef VELMO_CASE
#undef VELMO_OPCODE
#undef VELMO_GO
#undef VELMO_ENTERED
#undef VELMO_LEFT
#undef VELMO_COUNT_STATEMENT
#undef VELMO_NEXT
#undef VELMO_JUMP
#undef VELMO_LOOP
#undef VELMO_COUNT
#undef VELMO_STORE
#undef VELMO_MADE
#undef VELMO_FAIL
#undef VELMO_STATEMENT
#undef VELMO_RUN

}  // namespace

int runProgram(Runtime& rt) {
    // A statement index outside the program ends the run like the end of
    // the program does; the unsigned view makes a negative one do the same.
    const Program& program = rt.program;
    if (static_cast<uint32_t>(rt.pc) > program.code.size()) return 0;
    const Instruction* start = program.instructions.data() + program.statementStart[rt.pc];
    // The value a statement's tree walk evaluates into, when it is not a
    // cell's own.
    Value scratch;
    if (!rt.coverage.entered.empty()) [[unlikely]]
        return rt.journal != nullptr ? runInstructions<true, false, false, true>(rt, start, rt.stepCount, nullptr, &scratch)
                             : runInstructions<false, false, false, true>(rt, start, rt.stepCount, nullptr, &scratch);
    return rt.journal != nullptr ? runInstructions<true, false, false, false>(rt, start, rt.stepCount, nullptr, &scratch)
                         : runInstructions<false, false, false, false>(rt, start, rt.stepCount, nullptr, &scratch);
}

NumberResult evaluateNumber(Runtime& rt, const Expr& node) {
    const Instruction* start = rt.program.instructions.data() + node.segment;
    double x = 0;
    // An expression's instructions walk no tree: they need no scratch value.
    const int outcome = rt.journal != nullptr ? runInstructions<true, false, true, false>(rt, start, rt.stepCount, &x, nullptr)
                                      : runInstructions<false, false, true, false>(rt, start, rt.stepCount, &x, nullptr);
    return {x, outcome == 0};
}

bool reportError(Runtime& rt, int32_t line, const std::string& message) {
    if (rt.runError) return false;
    auto d = std::make_unique<Diagnostic>();
    d->line = line;
    d->id = DiagnosticId::RunError;
    d->text = message;
    rt.runError = std::move(d);
    return false;
}

}  // namespace velmo
