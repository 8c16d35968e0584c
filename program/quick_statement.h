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
    std::vector<int32_t> dense;

    int32_t target(double x) const {
        if (!dense.empty()) {
            // NaN and values outside fail the range test; fractions the
            // whole-number test.
            const double offset = x - low;
            if (!(offset >= 0 && offset < static_cast<double>(dense.size()))) return otherwise;
            const auto i = static_cast<size_t>(offset);
            return static_cast<double>(i) == offset ? dense[i] : otherwise;
        }
        const auto at = std::lower_bound(values.begin(), values.end(), x);
        return at != values.end() && *at == x ? targets[at - values.begin()] : otherwise;
    }
};

// Cells are named by their offset in Runtime::cells, so that one program
// serves every part that runs it.
// The quick kinds, in order: the enum and the statement loop's dispatch
// table both come from this list. KIND(kind) is one kind; OPERATOR(name,
// expression), for each of VELMO_DOUBLE_OPERATORS, is four.
//   General       run from the Instr
//   Jump          continue at `jumpTo`
//   TestCode      continue at `jumpTo` when `code` gives 0
//   StoreCode     `code` into `target`
//   ElementStore  `code` stores into an array element itself
//   Next          NEXT: target += `by`; loop to `jumpTo` while within cell `right`
//   NextConstant  the same with the limit `number`
//   AppendText    S = S + X, S a STRING scalar `var`: the text of `appended` added in place
//   Switch        SWITCH: continue where `cases` sends the number of `code`, or else of cell `left`
//   PinCopy       Q[i] = D[j] on pins, both indices written: drive `pin` as `sourcePin` reads
//   StoreRemainder  `code`, a variable % a written divisor (ModuloSmallCell), into `target`
//   TestText      continue at `jumpTo` when text `left` `op` text `right` (= <> < <= > >=) is 0:
//                 `leftText` / `rightText` when written, else the STRING scalar in that cell;
//                 `appended`: the condition
//   AppendChar    S = S + CHR(X): the character of `appended`'s number added to `var` in place
//   StoreAtIndex  A[I] = X, I a plain INT or FLOAT scalar (cell `left`): X from `code`, or
//                 else `number` (`rightIsNumber`) or cell `right`, into the element of
//                 `var`; an index outside runs the Instr's own code for its error
//   StoreNumber   a written number, truncated already for an INT, into `target`: `number`
//   StoreVariable cell `right`, a plain INT or FLOAT scalar, into `target`
//   Test##op      continue at `jumpTo` when cell `left` op cell `right` is 0
//   Store##op     cell `left` op cell `right` into `target`
//   (each also as ##Constant, which takes `number` for the right operand)
#define VELMO_QUICK_KINDS(KIND, OPERATOR)                                                   \
    KIND(General) KIND(Jump) KIND(TestCode) KIND(StoreCode) KIND(ElementStore) KIND(Next)   \
    KIND(NextConstant) KIND(AppendText) KIND(Switch) KIND(PinCopy) KIND(StoreRemainder)     \
    KIND(TestText) KIND(AppendChar) KIND(StoreAtIndex) KIND(StoreNumber) KIND(StoreVariable) \
    VELMO_DOUBLE_OPERATORS(OPERATOR)

struct QuickStatement {
    enum Kind : uint8_t {
#define VELMO_QUICK_KIND(kind) kind,
#define VELMO_QUICK_OPERATOR_KINDS(name, expression) Test##name, Test##name##Constant, Store##name, Store##name##Constant,
        VELMO_QUICK_KINDS(VELMO_QUICK_KIND, VELMO_QUICK_OPERATOR_KINDS)
#undef VELMO_QUICK_KIND
#undef VELMO_QUICK_OPERATOR_KINDS
    };

    Kind kind = General;
    bool truncates = false;          // Store, Next: the variable is an INT and the value may not be whole
    bool rightIsNumber = false;      // StoreAtIndex: the value is `number`
    int32_t jumpTo = -1;
    int32_t var = -1;                // Store, Next: the INT or FLOAT scalar stored into; AppendText: S
    int32_t pin = -1;                // PinCopy: the pin driven
    int32_t op = 0;                  // TestText: the comparison (Op::Eq ...)
    int32_t sourcePin = -1;          // PinCopy: the pin read
    CellOffset target = 0;           // its cell
    CellOffset left = 0;             // Test##op, Store##op: a variable's cell
    CellOffset right = 0;            // a variable's cell
    double number = 0;               // the constant right operand or limit
    const NumericCode* code = nullptr;
    const Expr* appended = nullptr;  // AppendText: X
    std::shared_ptr<const CaseTable> cases;  // Switch
    const std::string* leftText = nullptr;   // TestText: the left text when written
    const std::string* rightText = nullptr;  // TestText: the right text when written
    double by = 1;                   // Next: the step, never 0
};

}  // namespace velmo
