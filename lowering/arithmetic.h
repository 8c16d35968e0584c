// Arithmetic as three-address instructions on cells.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "program/numeric_code.h"
#include "lowering/lowering.h"
#include "program/program.h"

namespace velmo {

// A value of arithmetic made into instructions: a cell (a variable's or
// a partial result's) or a written number.
struct LoweredValue {
    bool isNumber = false;
    double number = 0;
    CellOffset cell = 0;
    bool whole = false;   // always a whole number (or an infinity or NaN)
};

// Numeric code as three-address instructions: the value the code's
// stack holds at depth d lives in partial-result cell d. A step without a
// instruction form (a call, a computed value such as RANDOM, && and ||, an
// integer-view operator) makes the whole code stay numeric code. Every
// step made only reads cells and writes partial results, and those that
// can fail (an index outside, a division by zero, a dividend beyond 32
// bits) leave the statement to its Instr, which runs it from the start
// and reports what the tree walk reports.
class Lowering {
public:
    Lowering(const Program& program, int32_t& temporaries);

    // Whether the cell is one of an INT, which only ever holds whole numbers.
    bool holdsWhole(CellOffset at) const;

    // Appends the instructions of `code` to `out` and gives the value
    // they leave; false, appending nothing, when the code has a step
    // without a instruction form.
    bool lower(const NumericCode& code, StatementCode& out, LoweredValue& result);

private:
    bool take(const NumericStep& step);

    bool binary(Instruction::Opcode store, const LoweredValue& a, const LoweredValue& b, bool whole);

    // Element i of an INT or FLOAT array: a written index names its cell
    // here, any other is read from `index`'s cell at run time.
    bool element(const NumericStep& step, const LoweredValue& index);

    // `q` computes the value at the present depth into its partial result.
    bool push(Instruction q, bool whole);

    bool pop(LoweredValue& x);

    static LoweredValue number(double x) { return {true, x, 0, x == std::trunc(x)}; }
    LoweredValue cell(CellOffset at) const { return {false, 0, at, holdsWhole(at)}; }

    const Program& program_;
    int32_t& temporaries_;
    std::vector<bool> intCells_;   // per cell of the variables: an INT's
    std::vector<LoweredValue> stack_;
    StatementCode made_;
};

// The last instruction of `code` made into `target` (an INT when
// `truncates`); false, making nothing, when the code has no instruction form or
// its value is not the last one made.
bool lowerStore(Lowering& lowering, const NumericCode& code, CellOffset target, bool truncates, StatementCode& out);

// A condition: its code, ending in the Test##op of its last operator, or in
// a test of its value against 0.
bool lowerTest(Lowering& lowering, const NumericCode& code, int32_t jumpTo, StatementCode& out);

}  // namespace velmo
