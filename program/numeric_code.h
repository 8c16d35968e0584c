// Numeric code: the postfix form of an expression subtree that always
// yields a plain number. Most of an analogue script is such arithmetic, and
// walking these steps over a small stack of doubles costs a fraction of
// walking the tree: each leaf is one step that reads its double directly,
// and no step builds a Value. Every run still reads every variable, pin and
// node afresh; nothing is folded or kept between runs.
#pragma once

#include <cstdint>
#include <vector>

#include "program/instruction.h"
#include "program/program.h"

namespace velmo {

// The step kinds, in order: the enum and the evaluator's dispatch table
// both come from this list. STEP(kind) is one kind; OPERATOR(name,
// expression), for each of VELMO_DOUBLE_OPERATORS, is the six of
// VELMO_OPERATOR_STEPS.
//   Constant         push `number`
//   Cell             push cell `cell`: an INT or FLOAT scalar, EVTID
//   Element          pop an index i of `var`, push the number of its cell
//   Computed         push the value of `var`'s computed class (TIME, RANDOM, NODE ...)
//   Probe            push V() / I() of `node`
//   Length           push LEN of the STRING scalar in cell `cell`
//   Call             pop `count` arguments, push function `op` of them
//   Unary            apply unary `op` to the top
//   name, name##Constant, name##Cell
//                    combine the top a with b: b from the stack, from
//                    `number` (a constant) or from `cell` (a variable), so
//                    that `K + 1` or `N > LIMIT` is two steps
//   name##CellConstant, name##ConstantCell, name##LeftCell
//                    the left operand a from a leaf too: push cell `cell`
//                    op `number`, push `number` op cell `cell`, or make the
//                    top b into cell `cell` op b (a cell reads the same
//                    before and after the right operand, which writes no
//                    cell), so that I * 0.5 or 255 - I is one step and
//                    S + (...) needs no push of S
//   Div              pop b, divide the top by it
//   Modulo           pop b, the remainder of the top's integer view by b's
//   ModuloConstant   the same with b from `number`
//   ModuloSmall      the same with b a written whole number of 1 ... 2^31 - 1
//                    in magnitude: `count`, `magic`
//   ModuloSmallCell  push cell `cell` % b, b as for ModuloSmall
//   CellElement      push the number of the element of `var` that cell
//                    `indexCell` selects
//   Binary           pop b, any other binary `op` (%, shifts, bit operators)
//   BitAndConstant   the top's integer view AND a written number's (`magic`)
//   AndJump          top is 0: make it 0 (not -0) and continue at `jump`; else pop
//   OrJump           top is not 0: make it 1 and continue at `jump`; else pop
//   Truth            top becomes 1 when not 0, else 0
//   ElementCell      pop an index i of `var`, push the offset of its cell
//   CellElementCell  push the offset of the cell of `var` that cell `indexCell` selects
//   StoreElement     pop a value and a cell's offset, store the value there
//   StoreIntElement  the same, truncating the value
//   Return           the top is the result
#define VELMO_NUMERIC_STEPS(STEP, OPERATOR)                                                  \
    STEP(Constant) STEP(Cell) STEP(Element) STEP(Computed) STEP(Probe) STEP(Length) STEP(Call) \
    STEP(Unary) VELMO_DOUBLE_OPERATORS(OPERATOR)                                              \
    STEP(Div) STEP(Modulo) STEP(ModuloConstant) STEP(ModuloSmall) STEP(ModuloSmallCell)       \
    STEP(CellElement) STEP(Binary) STEP(BitAndConstant) STEP(AndJump) STEP(OrJump)            \
    STEP(Truth) STEP(ElementCell) STEP(CellElementCell) STEP(StoreElement)                    \
    STEP(StoreIntElement) STEP(Return)

// The six step kinds of one double operator, in this order (the translator
// reaches name##Constant and name##Cell as name + 1 and name + 2).
#define VELMO_OPERATOR_STEPS(STEP, name)                                      \
    STEP(name) STEP(name##Constant) STEP(name##Cell) STEP(name##CellConstant) \
    STEP(name##ConstantCell) STEP(name##LeftCell)

struct NumericStep {
    enum Kind : uint8_t {
#define VELMO_STEP_KIND(kind) kind,
#define VELMO_OPERATOR_KINDS(name, expression) VELMO_OPERATOR_STEPS(VELMO_STEP_KIND, name)
        VELMO_NUMERIC_STEPS(VELMO_STEP_KIND, VELMO_OPERATOR_KINDS)
#undef VELMO_STEP_KIND
#undef VELMO_OPERATOR_KINDS
    };

    Kind kind = Return;
    int32_t op = 0;                 // operator or function code
    int32_t count = 0;              // Call: number of arguments
    int32_t jump = 0;               // AndJump, OrJump: step to continue at
    double number = 0;              // Constant
    uint64_t magic = 0;             // ModuloSmall: remainderMagic(`count`); BitAndConstant: the mask
    // Cell, name##Cell ...: the cell; Element, ElementCell and their Cell
    // forms: the cell of index 0, so that index i is at `cell` + cellOffset(i).
    CellOffset cell = 0;
    CellOffset indexCell = 0;       // CellElement, CellElementCell: the index variable's cell
    const Variable* var = nullptr;  // Element, Computed, ElementCell and their Cell forms
    const Expr* node = nullptr;     // the node whose line an error quotes
};

// The deepest stack numeric code uses; deeper subtrees keep the tree walk.
// The stack is a fixed array so that a run allocates nothing.
inline constexpr int kStackDepth = 32;

struct NumericCode {
    std::vector<NumericStep> steps;
    // The commonest code of all, a variable and one double operator with a
    // constant or variable right operand (K + 1, N > LIMIT), also as three
    // fields that evaluateNumber uses without running the steps.
    NumericStep::Kind pairKind = NumericStep::Return;  // the operator step's kind; Return: not a pair
    CellOffset pairLeft = 0;                           // the variable's cell
    const NumericStep* pairRight = nullptr;            // the operator step
    // For the value of an assignment to a plain INT or FLOAT scalar: the
    // variable, so the statement stores the result without looking at its
    // target again. -1 otherwise.
    int32_t storeVar = -1;
    bool storeTruncates = false;  // the variable is an INT
};

}  // namespace velmo
