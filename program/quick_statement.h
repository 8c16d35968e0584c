// The statement loop's own form of each statement. The commonest
// statements (jumps, conditions and stores of numeric code, in particular a
// variable and one double operator such as K < 500 or N = N + 1) run from
// it with one dispatch and no pointer chasing through the expression tree;
// every other statement is General and runs from its Instr.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "program/value.h"

namespace velmo {

struct NumericCode;  // interpreter/numeric_code.h
struct Expr;         // program/expr.h

// The binary operators that are one double operation, a op b: numeric code
// and quick statements take them in line.
#define VELMO_DOUBLE_OPERATORS(X)                                                    \
    X(Add, a + b) X(Sub, a - b) X(Mul, a * b) X(Less, a < b) X(LessEqual, a <= b)  \
    X(Greater, a > b) X(GreaterEqual, a >= b) X(Equal, a == b) X(NotEqual, a != b)

// SWITCH on a number whose CASE values are all written numbers: where each
// value leads (the first CASE of the value wins), found by one index into
// `dense` when the values are whole and close together, else by a binary
// search of `values`; `otherwise` when none matches.
struct CaseTable {
    std::vector<double> values;    // ascending, each once
    std::vector<int32_t> targets;  // parallel to `values`
    int32_t otherwise = -1;        // the DEFAULT body, else the statement after ENDSW
    double low = 0;                // dense: the target of whole number low + i is dense[i]
    double span = 0;               // dense.size(), as the range test takes it
    bool wholeSelector = false;    // the selector is always whole: no fraction to test for
    std::vector<int32_t> dense;

    int32_t target(double x) const {
        if (span > 0) {
            // NaN and values outside fail the range test; fractions the
            // whole-number test. A dense table is short: its index fits
            // an int32.
            const double offset = x - low;
            if (!(offset >= 0 && offset < span)) return otherwise;
            const auto i = static_cast<int32_t>(offset);
            return wholeSelector || static_cast<double>(i) == offset ? dense[i] : otherwise;
        }
        const auto at = std::lower_bound(values.begin(), values.end(), x);
        return at != values.end() && *at == x ? targets[at - values.begin()] : otherwise;
    }
};

// The statement loop's code: each statement as one or more quick
// statements in a row, then a Leave. A statement whose value is arithmetic
// becomes three-address steps on cells, its partial results in cells of
// their own after the variables' (Program::firstTemporary), so that the
// loop never leaves its dispatch for the numeric evaluator. Cells are named
// by their offset in Runtime::cells, so that one program serves every part
// that runs it.
//
// The quick kinds, in order: the enum and the statement loop's dispatch
// table both come from this list. KIND(kind) is one kind; OPERATOR(name,
// expression), for each of VELMO_DOUBLE_OPERATORS, is the seven of
// VELMO_QUICK_OPERATOR_KINDS.
//   Leave         the end of the program: the run ends
//   General       run the statement `instr` from its Instr
//   Jump          continue at `jumpTo`
//   TestCode      continue at `jumpTo` when `code` gives 0
//   StoreCode     `code` into `target`
//   ElementStore  `code` stores into an array element itself
//   Next          NEXT: target += `by`; loop to `jumpTo` while within cell `right`
//   NextConstant  the same with the limit `number`
//   NextUp, NextUpConstant
//                 Next and NextConstant stepping up, with nothing to truncate: the
//                 commonest FOR loop, with no test of the step's sign
//   AppendText    S = S + X, S a STRING scalar `var`: the text of `appended` added in place
//   Switch        SWITCH: continue where `cases` sends the number of cell `left`
//   PinCopy       Q[i] = D[j] on pins, both indices written: drive `pin` as `sourcePin` reads
//   Remainder     cell `left` % a written divisor (`divisor`, `magic`) into `target`, the
//                 dividend within 32 bits; else the statement runs from its Instr
//   TestText      continue at `jumpTo` when text `left` `op` text `right` (= <> < <= > >=) is 0:
//                 `leftText` / `rightText` when written, else the STRING scalar in that cell;
//                 `appended`: the condition
//   AppendChar    S = S + CHR(X): the character of cell `right`'s number added to `var` in place;
//                 `appended`: CHR(X), appended as AppendText does when the number's
//                 quick statements leave it
//   StoreAtIndex  A[I] = X, I in cell `left`: X from `number` (`rightIsNumber`) or cell
//                 `right`, into the element of `var` (`low` ... `high`, element 0 at
//                 `target`); an index outside runs the Instr
//   StoreNumber   a written number, truncated already for an INT, into `target`: `number`
//   StoreVariable cell `right` into `target`
//   ReadElement   the element of `var` (`low` ... `high`, element 0 at `right`) that
//                 cell `left` selects into `target`; an index outside runs the Instr,
//                 which reports it
//   Divide, DivideConstant, DivideByCell
//                 cell `left` / cell `right`, cell `left` / `number`, `number` / cell
//                 `right` into `target`; a divisor of 0 runs the Instr
//   Unary         unary `op` of cell `left` into `target`
//   Length        LEN of the STRING scalar in cell `left` into `target`
//   Substring     S = SUBSTR(T, a[, n]), S a STRING scalar `var`, T one in cell `left`:
//                 a from `number` (`rightIsNumber`) or cell `right`; n from `by`
//                 (`countIsNumber`) or cell `target`, none when not `hasCount`;
//                 `appended`: the call
//   Test##op      continue at `jumpTo` when cell `left` op cell `right` is 0
//   Loop##op      a jump (`via`) to a Test##op: both at once, the test counted as well
//   Store##op     cell `left` op cell `right` into `target`
//   (each also as ##Constant, which takes `number` for the right operand)
//   Store##op##ConstantLeft  `number` op cell `right` into `target`
#define VELMO_QUICK_KINDS(KIND, OPERATOR)                                                   \
    KIND(Leave) KIND(General) KIND(Jump) KIND(TestCode) KIND(StoreCode) KIND(ElementStore)  \
    KIND(Next) KIND(NextConstant) KIND(NextUp) KIND(NextUpConstant) KIND(AppendText)        \
    KIND(Switch) KIND(PinCopy)                                                              \
    KIND(Remainder) KIND(TestText) KIND(AppendChar) KIND(StoreAtIndex) KIND(StoreNumber)    \
    KIND(StoreVariable) KIND(ReadElement) KIND(Divide) KIND(DivideConstant)                 \
    KIND(DivideByCell) KIND(Unary) KIND(Length) KIND(Substring)                             \
    VELMO_DOUBLE_OPERATORS(OPERATOR)

#define VELMO_QUICK_OPERATOR_KINDS(KIND, name)                                  \
    KIND(Test##name) KIND(Test##name##Constant) KIND(Loop##name)                \
    KIND(Loop##name##Constant) KIND(Store##name) KIND(Store##name##Constant)    \
    KIND(Store##name##ConstantLeft)

struct QuickStatement {
    enum Kind : uint8_t {
#define VELMO_QUICK_KIND(kind) kind,
#define VELMO_QUICK_OPERATOR(name, expression) VELMO_QUICK_OPERATOR_KINDS(VELMO_QUICK_KIND, name)
        VELMO_QUICK_KINDS(VELMO_QUICK_KIND, VELMO_QUICK_OPERATOR)
#undef VELMO_QUICK_KIND
#undef VELMO_QUICK_OPERATOR
        KindCount
    };

    Kind kind = General;
    // The statement count (see the statement loop): `first` on the first of
    // a statement's quick statements; `weight`, where a block begins, the
    // statements that begin in it; `after` the statements that begin in
    // its block after this one.
    uint8_t first = 1;
    int32_t weight = 0;
    int32_t after = 0;
    bool truncates = false;          // the target is an INT and the value may not be whole
    bool rightIsNumber = false;      // StoreAtIndex: the value is `number`; Substring: the start
    bool hasCount = false;           // Substring: n is written
    bool countIsNumber = false;      // Substring: n is `by`
    bool wholeIndex = false;         // ReadElement, StoreAtIndex: the index is always whole
    uint8_t fusedJump = 0;           // Loop##op: 1, the test's statement
    int32_t instr = 0;               // the statement, an index in Program::code
    // Where a jump goes: an index in Program::quick, and once laid out the
    // distance in bytes from this quick statement (as `via` and a Switch's
    // CaseTable targets).
    int32_t jumpTo = -1;
    int32_t via = -1;                // Loop##op: the Test##op the jump goes to
    int32_t var = -1;                // the variable the kind names
    int32_t op = 0;                  // TestText: the comparison (Op::Eq ...); Unary: the operator
    int32_t pin = -1;                // PinCopy: the pin driven
    int32_t sourcePin = -1;          // PinCopy: the pin read
    int32_t low = 0, high = 0;       // ReadElement, StoreAtIndex: the array's bounds
    uint32_t divisor = 1;            // Remainder
    uint64_t magic = 0;              // Remainder: remainderMagic(divisor)
    CellOffset target = 0;           // the cell stored into
    CellOffset left = 0;             // a cell the value is made of
    CellOffset right = 0;            // another
    double number = 0;               // the constant operand or limit
    double by = 1;                   // Next: the step, never 0
    const NumericCode* code = nullptr;
    const Expr* appended = nullptr;  // AppendText: X; TestText: the condition
    const CaseTable* cases = nullptr;         // Switch: one of Program::caseTables
    const std::string* leftText = nullptr;   // TestText: the left text when written
    const std::string* rightText = nullptr;  // TestText: the right text when written
};

}  // namespace velmo
