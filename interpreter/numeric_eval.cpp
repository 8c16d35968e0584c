#include "interpreter/numeric_eval.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "interpreter/arithmetic.h"
#include "interpreter/builtins.h"
#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "program/numeric_code.h"
#include "interpreter/operators.h"
#include "program/rounding.h"
#include "interpreter/system_values.h"
#include "program/numeric.h"

namespace velmo {

namespace {
// The rarer steps stay out of line, so that the frame of evaluateNumber
// stays small for the common ones.
[[gnu::noinline]] bool indexError(Runtime& rt, const NumericStep& step, double x) {
    return reportIndexOutside(rt, *step.var, x, step.node->index1->line);
}

[[gnu::noinline]] double callFunction(const NumericStep& step, const double* args) {
    const double x = step.count > 0 ? args[0] : 0;
    const double y = step.count > 1 ? args[1] : 0;
    const double z = step.count > 2 ? args[2] : 0;
    return numericFunction(step.op, x, y, z);
}

inline bool integerOperator(Runtime& rt, const NumericStep& step, double a, double b, double* result) {
    return integerView(rt, step.op, step.node->line, a, b, result);
}

inline bool modulo(Runtime& rt, const NumericStep& step, double a, double b, double* result) {
    return remainderOf(rt, step.node->line, a, b, result);
}

}  // namespace

// Under GCC each step ends by jumping straight to the code of the next
// one through a table of label addresses: every step kind then has an
// indirect jump of its own, which the processor predicts far better than
// the one shared jump of a switch. Elsewhere the switch does it all.
#if defined(__GNUC__)
#define VELMO_STEP(kind) \
    case NumericStep::kind: \
    kind##_step:
#define VELMO_NEXT_STEP goto* kDispatch[(++step)->kind]
#else
#define VELMO_STEP(kind) case NumericStep::kind:
#define VELMO_NEXT_STEP break
#endif

// The top of the stack lives in `top`, a register, and only the values
// below it in `stack`: most steps then combine registers and never wait on
// a store and a load of their own operand.
NumberResult runNumericCode(Runtime& rt, const NumericCode& code) {
#if defined(__GNUC__)
    static const void* const kDispatch[] = {
#define VELMO_STEP_LABEL(kind) &&kind##_step,
#define VELMO_OPERATOR_LABELS(name, expression) VELMO_OPERATOR_STEPS(VELMO_STEP_LABEL, name)
        VELMO_NUMERIC_STEPS(VELMO_STEP_LABEL, VELMO_OPERATOR_LABELS)
#undef VELMO_STEP_LABEL
#undef VELMO_OPERATOR_LABELS
    };
    static_assert(std::size(kDispatch) == NumericStep::Return + 1);
#endif
    constexpr NumberResult failed{0, false};
    // stack[0] is never used: `below` may point at it, but not before the
    // array, as it would if the first push went to stack[0].
    double stack[kStackDepth + 2];
    double* below = stack;      // the value under the top
    double top = 0;             // pushed into stack[1] by the first push, never read
    const NumericStep* steps = code.steps.data();
    Value* const cells = rt.cells.data();
    for (const NumericStep* step = steps;; ++step) {
        switch (step->kind) {
        VELMO_STEP(Constant)
            *++below = top;
            top = step->number;
            VELMO_NEXT_STEP;
        VELMO_STEP(Cell)
            *++below = top;
            top = numberAt(cells, step->cell);
            VELMO_NEXT_STEP;
        VELMO_STEP(CellElement)
            *++below = top;
            top = numberAt(cells, step->indexCell);
            [[fallthrough]];
        VELMO_STEP(Element) {
            const Variable& var = *step->var;
            const int32_t i = nearestIndex(top);
            if (indexOutside(var, i, top)) {
                indexError(rt, *step, top);
                return failed;
            }
            top = numberAt(cells, step->cell + cellOffset(i));
            VELMO_NEXT_STEP;
        }
        VELMO_STEP(Computed)
            *++below = top;
            top = computedValue(rt, *step->var);
            VELMO_NEXT_STEP;
        VELMO_STEP(Probe)
            *++below = top;
            top = analogueProbe(rt, *step->node);
            VELMO_NEXT_STEP;
        VELMO_STEP(Length)
            *++below = top;
            top = static_cast<double>(valueAt(cells, step->cell).text.size());
            VELMO_NEXT_STEP;
        VELMO_STEP(Call)
            // The arguments lie in order in the stack once the top is there too.
            *++below = top;
            below -= step->count;
            top = callFunction(*step, below + 1);
            VELMO_NEXT_STEP;
        VELMO_STEP(Unary)
            top = applyUnary(step->op, top);
            VELMO_NEXT_STEP;
#define VELMO_STEP_CASES(name, expression)                     \
    VELMO_STEP(name) {                                         \
        const double b = top;                                  \
        const double a = *below--;                             \
        top = (expression);                                    \
        VELMO_NEXT_STEP;                                       \
    }                                                          \
    VELMO_STEP(name##Constant) {                               \
        const double b = step->number;                         \
        const double a = top;                                  \
        top = (expression);                                    \
        VELMO_NEXT_STEP;                                       \
    }                                                          \
    VELMO_STEP(name##Cell) {                                   \
        const double b = numberAt(cells, step->cell);          \
        const double a = top;                                  \
        top = (expression);                                    \
        VELMO_NEXT_STEP;                                       \
    }                                                          \
    VELMO_STEP(name##CellConstant) {                           \
        const double a = numberAt(cells, step->cell);          \
        const double b = step->number;                         \
        *++below = top;                                        \
        top = (expression);                                    \
        VELMO_NEXT_STEP;                                       \
    }                                                          \
    VELMO_STEP(name##ConstantCell) {                           \
        const double a = step->number;                         \
        const double b = numberAt(cells, step->cell);          \
        *++below = top;                                        \
        top = (expression);                                    \
        VELMO_NEXT_STEP;                                       \
    }                                                          \
    VELMO_STEP(name##LeftCell) {                               \
        const double a = numberAt(cells, step->cell);          \
        const double b = top;                                  \
        top = (expression);                                    \
        VELMO_NEXT_STEP;                                       \
    }
        VELMO_DOUBLE_OPERATORS(VELMO_STEP_CASES)
#undef VELMO_STEP_CASES
        VELMO_STEP(Div) {
            const double a = *below--;
            if (top == 0) {
                divisionByZero(rt, step->node->line);
                return failed;
            }
            top = a / top;
            VELMO_NEXT_STEP;
        }
        // The results come back through a local of their own: `top` has
        // its address taken nowhere, so it stays in a register.
        VELMO_STEP(Modulo) {
            const double a = *below--;
            double r;
            if (!modulo(rt, *step, a, top, &r)) return failed;
            top = r;
            VELMO_NEXT_STEP;
        }
        VELMO_STEP(ModuloConstant) {
            double r;
            if (!modulo(rt, *step, top, step->number, &r)) return failed;
            top = r;
            VELMO_NEXT_STEP;
        }
        VELMO_STEP(ModuloSmallCell)
            *++below = top;
            top = numberAt(cells, step->cell);
            [[fallthrough]];
        VELMO_STEP(ModuloSmall) {
            if (std::fabs(top) < 2147483648.0) [[likely]] {
                top = smallRemainder(top, step->magic, static_cast<uint32_t>(step->count));
                VELMO_NEXT_STEP;
            }
            double r;
            if (!modulo(rt, *step, top, step->number, &r)) return failed;
            top = r;
            VELMO_NEXT_STEP;
        }

        VELMO_STEP(Binary) {
            const double a = *below--;
            double r;
            if (!integerOperator(rt, *step, a, top, &r)) return failed;
            top = r;
            VELMO_NEXT_STEP;
        }
        VELMO_STEP(BitAndConstant)
            // In line where the plain cast is exact; NaN, the infinities and
            // huge values take the integer view's own rules.
            if (std::fabs(top) < 9.0e18) [[likely]] {
                top = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(top)) & step->magic));
            } else {
                double r;
                integerOperator(rt, *step, top, step->number, &r);
                top = r;
            }
            VELMO_NEXT_STEP;
        VELMO_STEP(AndJump)
            if (top == 0) {
                top = 0;   // a false -0 still gives 0
                step = steps + step->jump - 1;
            } else {
                top = *below--;
            }
            VELMO_NEXT_STEP;
        VELMO_STEP(OrJump)
            if (top != 0) {
                top = 1;
                step = steps + step->jump - 1;
            } else {
                top = *below--;
            }
            VELMO_NEXT_STEP;
        VELMO_STEP(Truth) top = top != 0 ? 1 : 0; VELMO_NEXT_STEP;
        VELMO_STEP(CellElementCell)
            *++below = top;
            top = numberAt(cells, step->indexCell);
            [[fallthrough]];
        VELMO_STEP(ElementCell) {
            const Variable& var = *step->var;
            const int32_t i = nearestIndex(top);
            if (indexOutside(var, i, top)) {
                indexError(rt, *step, top);
                return failed;
            }
            // An offset is exact in a double: cells never reach 2^53 bytes.
            top = static_cast<double>(step->cell + cellOffset(i));
            VELMO_NEXT_STEP;
        }
        VELMO_STEP(StoreElement)
        VELMO_STEP(StoreIntElement) {
            const auto cell = static_cast<CellOffset>(*below--);
            const double x = step->kind == NumericStep::StoreIntElement ? truncate(top) : top;
            if (rt.journaling) [[unlikely]] rt.journalThenWrite(cellIndexAt(cell), x);
            else numberAt(cells, cell) = x;
            VELMO_NEXT_STEP;  // the stored value is the code's result
        }
        VELMO_STEP(Return) return {top, true};
        }
    }
}

#undef VELMO_STEP
#undef VELMO_NEXT_STEP

}  // namespace velmo
