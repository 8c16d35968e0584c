// Numeric code: the postfix form of an expression subtree that always
// yields a plain number, the step between the tree and its instructions.
// Operands are fused into the operators that take them here (K + 1 is one
// step), so that the instructions made from the steps are three-address
// ones on cells and written numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "program/program.h"

namespace velmo {

// The step kinds, in order. STEP(kind) is one kind; OPERATOR(name,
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

// The most partial results one subtree's code may use; deeper subtrees
// walk their trees.
inline constexpr int kStackDepth = 32;

struct NumericCode {
    std::vector<NumericStep> steps;
    // For the value of an assignment to a plain INT or FLOAT scalar: the
    // variable, so the statement stores the result without looking at its
    // target again. -1 otherwise.
    int32_t storeVar = -1;
    bool storeTruncates = false;  // the variable is an INT
};

// The numeric code of one statement's (or one DATA item's or default's)
// expressions, made just before they are lowered and forgotten right
// after: the largest numeric subtrees, and the element store of an
// assignment to an INT or FLOAT array element. The codes are reused from
// one statement to the next.
class NumericCodes {
public:
    // The code of `s`'s expressions, in place of the previous statement's;
    // also sets s.stepTruncates.
    void translate(const Program& program, Instr& s);

    // The code of `node`'s largest numeric subtrees, in place of the
    // previous ones.
    void translate(const Program& program, Expr* node);

    // The code of a subtree, else null.
    const NumericCode* codeOf(const Expr& node) const {
        for (const auto& [root, code] : roots_)
            if (root == &node) return code;
        return nullptr;
    }

    const NumericCode* elementStore() const { return elementStore_; }

    // The subtrees that have code, in the order they were found.
    const std::vector<std::pair<Expr*, NumericCode*>>& roots() const { return roots_; }

    // An empty code, the root of `node`.
    NumericCode& make(Expr* node);

    // Gives back the code made last.
    void drop();

    void setElementStore(NumericCode* code) { elementStore_ = code; }

private:
    void clear();

    std::vector<std::unique_ptr<NumericCode>> pool_;
    size_t used_ = 0;
    std::vector<std::pair<Expr*, NumericCode*>> roots_;
    NumericCode* elementStore_ = nullptr;
};

}  // namespace velmo
