// Numeric code: the postfix form of an expression subtree that always
// yields a plain number. Most of an analogue script is such arithmetic, and
// walking these steps over a small stack of doubles costs a fraction of
// walking the tree: each leaf is one step that reads its double directly,
// and no step builds a Value. Every run still reads every variable, pin and
// node afresh; nothing is folded or kept between runs.
#pragma once

#include <cstdint>
#include <vector>

#include "program/runtime.h"

namespace velmo {

struct NumericStep {
    enum Kind : uint8_t {
        Constant,     // push `number`
        Cell,         // push *cell: an INT or FLOAT scalar, a constant, EVTID
        Element,      // pop an index, push that element of `var`
        Computed,     // push the value of `var`'s computed class (TIME, RANDOM, NODE ...)
        Probe,        // push V() / I() of `node`
        Call,         // pop `count` arguments, push function `op` of them
        Unary,        // apply unary `op` to the top
        // Pop b, combine the top a with it. The commonest operators have a
        // kind of their own, so that one dispatch does the whole step.
        Add, Sub, Mul, Div, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual,
        Binary,       // any other binary `op` (%, shifts, bit operators)
        AndJump,      // top is 0: leave 0 and continue at `jump`; else pop
        OrJump,       // top is not 0: make it 1 and continue at `jump`; else pop
        Truth,        // top becomes 1 when not 0, else 0
        Return,       // the top is the result
    };

    Kind kind = Return;
    int32_t op = 0;                 // operator or function code
    int32_t count = 0;              // Call: number of arguments
    int32_t jump = 0;               // AndJump, OrJump: step to continue at
    double number = 0;              // Constant
    const double* cell = nullptr;   // Cell: the cell's number (cell vectors never change size)
    const Variable* var = nullptr;  // Element, Computed
    const Expr* node = nullptr;     // the node whose line an error quotes
};

struct NumericCode {
    std::vector<NumericStep> steps;
};

}  // namespace velmo
