// Arithmetic as three-address instructions on cells.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "lowering/lowering.h"
#include "lowering/numeric_code.h"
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

// Numeric code as three-address instructions: the value the code's stack
// holds at depth d lives in partial-result cell d. Every step has its
// instructions; those that can fail (an index outside, a division by zero)
// report the error the tree walk reports, at the same line, and the run
// ends there. An array element's store checks its index before the value
// is made when making it could fail or draw a random number, as the tree
// walk does; otherwise where it stores.
class Lowering {
public:
    Lowering(const Program& program, int32_t& temporaries);

    // Whether the cell is one of an INT, which only ever holds whole numbers.
    bool holdsWhole(CellOffset at) const;

    // The numeric code the statements' expressions are lowered from; none:
    // every expression walks its tree.
    void useCodes(const NumericCodes* codes) { codes_ = codes; }
    const NumericCode* codeOf(const Expr& node) const { return codes_ != nullptr ? codes_->codeOf(node) : nullptr; }
    const NumericCode* elementStore() const { return codes_ != nullptr ? codes_->elementStore() : nullptr; }

    // A statement's instructions begin at `at` in the list they are
    // appended to: jumps within it are counted from there.
    void beginStatement(size_t at) {
        statementStart_ = at;
        kept_ = 0;
    }

    // The first `count` partial results hold values the statement still
    // needs: code lowered from here on computes above them.
    void keepTemporaries(size_t count) { kept_ = count; }

    // Appends the instructions of `code` to `out` and gives the value they
    // leave, in a cell when `wantCell`; `jumpsWithin` tells whether any of
    // them jumps to the end of the code (&& and ||).
    // `carried`, when given, is the cell the value is stored into: an
    // operation whose operands both need instructions makes the one that
    // reads that cell last, so that a loop's S = S + X - Y hands S + X on to
    // the subtraction in a register (the Previous forms, handValuesOn)
    // instead of waiting for it to be stored and read back.
    LoweredValue lower(const NumericCode& code, StatementCode& out, bool& jumpsWithin, bool wantCell,
                       const CellOffset* carried = nullptr);

private:
    void take(const NumericStep& step);

    // a op b, a made by made_[aFrom, bFrom) and b by the rest: b's
    // instructions go first when a's read the carried cell and b's do not,
    // all of them may change places (none fails, draws a random number or
    // jumps), and a's make nothing but a's own partial result.
    void makeCarriedLast(size_t aFrom, size_t bFrom);

    void binary(Instruction::Opcode store, LoweredValue a, const LoweredValue& b, bool whole);

    // Element i of an INT or FLOAT array: a written index inside names its
    // cell here, any other is read from its cell at run time.
    void element(const NumericStep& step, const LoweredValue& index);

    // The jump of an AndJump or OrJump: to the end of its Truth.
    void shortCircuit(const NumericStep& step);

    // `q` computes the value at the present depth into its partial result.
    void push(Instruction q, bool whole);

    // `x` onto the stack; its instructions begin at from_.
    void pushValue(const LoweredValue& x);

    LoweredValue pop();

    // The top, in a cell at its own depth.
    LoweredValue popInCell();

    // `x` in a cell: a written number is stored into partial result
    // `depth` first.
    LoweredValue inCell(const LoweredValue& x, size_t depth);

    static LoweredValue number(double x) { return {true, x, 0, x == std::trunc(x)}; }
    LoweredValue cell(CellOffset at) const { return {false, 0, at, holdsWhole(at)}; }
    CellOffset temporary(size_t depth);

    // An element store under way: its index's cell, and where a check of
    // the index goes when the value needs one.
    struct PendingStore {
        const NumericStep* step = nullptr;
        LoweredValue index;
        size_t checkAt = 0;
    };

    const Program& program_;
    int32_t& temporaries_;
    std::vector<bool> intCells_;   // per cell of the variables: an INT's
    std::vector<LoweredValue> stack_;
    std::vector<size_t> starts_;   // parallel to stack_: where in made_ the instructions of each value begin
    size_t from_ = 0;              // the first of the instructions of the step being taken and its operands
    const CellOffset* carried_ = nullptr;
    std::vector<size_t> openJumps_;        // AndJump and OrJump awaiting their Truth
    std::vector<PendingStore> stores_;
    StatementCode made_;
    size_t statementStart_ = 0;
    size_t kept_ = 0;
    const NumericCodes* codes_ = nullptr;
};

// `code`'s value stored into `target` (an INT when `truncates`): its last
// instruction stores there itself when it can.
void lowerStore(Lowering& lowering, const NumericCode& code, CellOffset target, bool truncates, StatementCode& out);

// A condition: its code, ending in the Test##op of its last operator, or in
// a test of its value against 0.
void lowerTest(Lowering& lowering, const NumericCode& code, int32_t jumpTo, StatementCode& out);

}  // namespace velmo
