/*
 * Turns stack-style numeric steps into three-address instructions by running the stack while
 * lowering: an entry names a cell or a written number, and an instruction is made only where
 * something must be computed or stored. lower() feeds the steps to take(), which pops operands,
 * appends to made_ and pushes the result; the list is then appended to the caller's. starts_,
 * openJumps_ and stores_ hold positions in made_, so code that inserts or reorders there must keep
 * them true. lowerStore and lowerTest build on lower() and, where they can, turn its last
 * instruction into the statement's own store or test.
 */
#include "lowering/arithmetic.h"

#include <algorithm>
#include <cmath>

#include "lowering/operator_forms.h"
#include "program/opcodes.h"
#include "program/rounding.h"

namespace velmo {

// The count of partial results is held by reference: it grows to the highest number any code
// lowered here needs and never shrinks.
Lowering::Lowering(const Program& program, int32_t& temporaries)
    : program_(program), temporaries_(temporaries), intCells_(program.initialCells.size()) {
    for (const Variable& var : program.variables)
        if (var.cls == VarClass::Int)
            std::fill_n(intCells_.begin() + var.firstCell, var.cellCount(), true);
}

// A cell outside the table answers false. The wholeness of a partial result travels in its
// LoweredValue instead.
bool Lowering::holdsWhole(CellOffset at) const {
    const auto index = static_cast<size_t>(cellIndexAt(at));
    return index < intCells_.size() && intCells_[index];
}

LoweredValue Lowering::lower(const NumericCode& code, StatementCode& out, bool& jumpsWithin, bool wantCell,
                             const CellOffset* carried) {
    carried_ = carried;
    stack_.clear();
    starts_.clear();
    made_.clear();
    openJumps_.clear();
    stores_.clear();
    for (const NumericStep& step : code.steps) {
        if (step.kind == NumericStep::Return) break;
        take(step);
    }
    // A value to test is read from a cell, also when it is a written number.
    const LoweredValue result = wantCell ? inCell(stack_.back(), stack_.size() - 1) : stack_.back();
    // Jumps within the code are counted from the statement's first
    // instruction, which the layout makes the loop's.
    jumpsWithin = false;
    // Jumps in made_ count from 0. If the statement already has 3 instructions in `out`, a jump to
    // 4 becomes a jump to 7.
    const size_t at = out.size() - statementStart_;
    for (Instruction& q : made_) {
        if (!q.localJump) continue;
        q.jumpTo += static_cast<int32_t>(at);
        jumpsWithin = true;
    }
    out.insert(out.end(), made_.begin(), made_.end());
    return result;
}

void Lowering::take(const NumericStep& step) {
    // Each pop lowers from_ to where the popped operand's instructions begin, so the result pushed
    // afterwards starts where its first operand did.
    from_ = made_.size();
    Instruction::Opcode test = Instruction::Leave;
    int form = 0;
    if (operatorOf(step.kind, test, form)) {
        LoweredValue a, b;
        switch (form) {
        case 0: {
            // Both starts are read before the pops drop them. For (S + X) - Y * 2 at the start of
            // the code they are 0 and 1.
            const size_t aFrom = starts_[starts_.size() - 2], bFrom = starts_.back();
            b = pop();
            a = pop();
            makeCarriedLast(aFrom, bFrom);
            break;
        }
        case 1:
            a = pop();
            b = number(step.number);
            break;
        case 2:
            a = pop();
            b = cell(step.cell);
            break;
        case 3: a = cell(step.cell); b = number(step.number); break;
        case 4: a = number(step.number); b = cell(step.cell); break;
        default:
            b = pop();
            a = cell(step.cell);
            break;
        }
        // Sums, differences and products of whole numbers are whole,
        // and so is every truth.
        const bool arithmetic = test == Instruction::TestAdd || test == Instruction::TestSub ||
                                test == Instruction::TestMul;
        // operatorOf gives the Test opcode. Its store form leaves the outcome in a partial result,
        // and lowerTest may turn the last one back into a test.
        binary(offset(test, kStoreForm), a, b, !arithmetic || (a.whole && b.whole));
        return;
    }
    Instruction q;
    q.expr = step.node;
    switch (step.kind) {
    case NumericStep::Constant: pushValue(number(step.number)); return;
    case NumericStep::Cell: pushValue(cell(step.cell)); return;
    case NumericStep::CellElement: element(step, cell(step.indexCell)); return;
    case NumericStep::Element: element(step, pop()); return;
    case NumericStep::Computed:
        q.kind = Instruction::Computed;
        q.var = static_cast<int32_t>(step.var - program_.variables.data());
        push(q, false);
        return;
    case NumericStep::Probe:
        q.kind = Instruction::Probe;
        push(q, false);
        return;
    case NumericStep::Length:
        q.kind = Instruction::Length;
        q.left = step.cell;
        push(q, true);
        return;
    case NumericStep::Call: {
        const size_t base = stack_.size() - static_cast<size_t>(step.count);
        // The three operand fields limit a call to three arguments. Written numbers are stored
        // after all the arguments' instructions, which overwrites nothing because each depth has
        // its own cell. Popping them all puts the result at the first argument's depth.
        CellOffset* const operands[] = {&q.left, &q.right, &q.third};
        for (int32_t i = 0; i < step.count; ++i) *operands[i] = inCell(stack_[base + i], base + i).cell;
        while (stack_.size() > base) pop();
        q.kind = Instruction::Call;
        q.op = step.op;
        q.arguments = static_cast<uint8_t>(step.count);
        push(q, step.op == Op::Int);
        return;
    }
    case NumericStep::Unary: {
        const LoweredValue a = popInCell();
        q.kind = Instruction::Unary;
        q.op = step.op;
        q.left = a.cell;
        // Negating 2.5 does not make it whole, so a negation is whole only when its operand is;
        // the other unary operators count as whole.
        push(q, step.op != Op::Negate || a.whole);
        return;
    }
    case NumericStep::Div: {
        const LoweredValue b = pop();
        LoweredValue a = pop();
        // An instruction has a single number field. 7 / 2 therefore stores 7 in a partial result
        // and becomes DivideConstant with 2, while 7 / X keeps the 7 as DivideByCell.
        if (a.isNumber && b.isNumber) a = inCell(a, stack_.size());
        q.kind = a.isNumber ? Instruction::DivideByCell : b.isNumber ? Instruction::DivideConstant : Instruction::Divide;
        q.left = a.cell;
        q.right = b.cell;
        q.number = a.isNumber ? a.number : b.number;
        push(q, false);
        return;
    }
    case NumericStep::Modulo: {
        const LoweredValue b = pop();
        // Only the divisor may stay a written number; a number on the left is first stored in a
        // cell.
        const LoweredValue a = popInCell();
        q.kind = b.isNumber ? Instruction::ModuloConstant : Instruction::Modulo;
        q.left = a.cell;
        q.right = b.cell;
        q.number = b.number;
        push(q, true);
        return;
    }
    case NumericStep::ModuloConstant:
        q.kind = Instruction::ModuloConstant;
        q.left = popInCell().cell;
        q.number = step.number;
        push(q, true);
        return;
    case NumericStep::ModuloSmall:
    case NumericStep::ModuloSmallCell:
        q.kind = Instruction::Remainder;
        // The cell form names its operand in the step and must not pop: the top of the stack
        // belongs to another operation.
        q.left = step.kind == NumericStep::ModuloSmallCell ? step.cell : popInCell().cell;
        q.number = step.number;
        q.divisor = static_cast<uint32_t>(step.count);
        q.magic = step.magic;
        push(q, true);
        return;
    case NumericStep::Binary: {
        const LoweredValue b = popInCell();
        const LoweredValue a = popInCell();
        q.kind = Instruction::IntegerOperator;
        q.op = step.op;
        q.left = a.cell;
        q.right = b.cell;
        push(q, true);
        return;
    }
    case NumericStep::BitAndConstant:
        q.kind = Instruction::BitAndConstant;
        q.left = popInCell().cell;
        q.magic = step.magic;
        q.number = step.number;
        push(q, true);
        return;
    case NumericStep::AndJump:
    case NumericStep::OrJump: shortCircuit(step); return;
    case NumericStep::Truth: {
        q.kind = Instruction::Truth;
        q.left = popInCell().cell;
        push(q, true);
        // The short circuit of its && or || lands after it.
        made_[openJumps_.back()].jumpTo = static_cast<int32_t>(made_.size());
        // A Truth closes the latest open jump, so nested && and || pair up like brackets.
        openJumps_.pop_back();
        return;
    }
    case NumericStep::ElementCell:
    case NumericStep::CellElementCell: {
        LoweredValue index = step.kind == NumericStep::CellElementCell ? cell(step.indexCell) : pop();
        index = inCell(index, stack_.size());
        // checkAt is taken after the index has reached its cell, so that a check inserted there
        // can read it.
        stores_.push_back({&step, index, made_.size()});
        // The value is made above the index.
        pushValue(index);
        return;
    }
    case NumericStep::StoreElement:
    case NumericStep::StoreIntElement: {
        // The value lies above the index that was pushed back when the store began. The second pop
        // only drops that entry, since stores_ has its own copy.
        const LoweredValue value = pop();
        pop();
        const PendingStore store = stores_.back();
        stores_.pop_back();
        const Variable& array = *store.step->var;
        q.var = static_cast<int32_t>(store.step->var - program_.variables.data());
        q.expr = store.step->node;
        q.low = array.low;
        q.high = array.high;
        q.left = store.index.cell;
        q.wholeIndex = store.index.whole;
        // The tree walk checks the index before it makes the value. A value
        // that draws a random number checks it first here too; one that
        // may only fail checks it where it fails.
        const auto value0 = made_.begin() + static_cast<std::ptrdiff_t>(store.checkAt);
        const bool draws = std::any_of(value0, made_.end(), [](const Instruction& made) {
            return made.kind == Instruction::Computed;
        });
        if (!draws) {
            // storeAfter is the distance to the StoreAtIndex appended below: with 5 instructions
            // made, the one at 3 gets 2, and the store lands at 5.
            for (size_t i = store.checkAt; i < made_.size(); ++i)
                if (mayFail(made_[i].kind)) made_[i].storeAfter = static_cast<int32_t>(made_.size() - i);
        } else {
            Instruction check = q;
            check.kind = Instruction::CheckIndex;
            // The insertion moves everything from checkAt on up by one. A jump landing exactly at
            // checkAt, such as the end of an && in the index, keeps its target and so runs the
            // check. An open jump standing at checkAt is itself moved, hence >= below.
            for (Instruction& made : made_)
                if (made.localJump && made.jumpTo > static_cast<int32_t>(store.checkAt)) ++made.jumpTo;
            for (size_t& open : openJumps_)
                if (open >= store.checkAt) ++open;
            made_.insert(made_.begin() + static_cast<std::ptrdiff_t>(store.checkAt), check);
        }
        q.kind = Instruction::StoreAtIndex;
        q.target = store.step->cell;
        q.rightIsNumber = value.isNumber;
        q.number = value.number;
        q.right = value.cell;
        q.truncates = step.kind == NumericStep::StoreIntElement;
        made_.push_back(q);
        // The stored value is the code's result.
        pushValue(value);
        return;
    }
    case NumericStep::Return: return;
#define VELMO_OPERATOR_STEPS_TAKEN(name, expression) VELMO_OPERATOR_STEPS(VELMO_STEP_TAKEN, name)
#define VELMO_STEP_TAKEN(kind) case NumericStep::kind:
        VELMO_DOUBLE_OPERATORS(VELMO_OPERATOR_STEPS_TAKEN)
#undef VELMO_STEP_TAKEN
#undef VELMO_OPERATOR_STEPS_TAKEN
        return;  // taken by operatorOf above
    }
}

namespace {

// The instructions that may change places with others: they neither fail,
// nor draw random numbers, nor jump.
bool movable(const Instruction& q) {
    // Leaving a kind out only forgoes the reordering. Adding one that fails, draws or jumps could
    // change which error comes first, the random sequence or where a jump lands.
    return isPlainStore(q.kind) || q.kind == Instruction::Remainder || q.kind == Instruction::StoreNumber;
}

// Whether `q`, one of the movable, reads cell `at`.
bool readsCell(const Instruction& q, CellOffset at) {
    if (q.kind == Instruction::StoreNumber) return false;
    if (q.kind == Instruction::Remainder) return q.left == at;
    // On the side of a written number the cell field names no operand, so it must not be compared.
    return (!isConstantLeft(q.kind) && q.left == at) || (!isConstantRight(q.kind) && q.right == at);
}

}  // namespace

void Lowering::makeCarriedLast(size_t aFrom, size_t bFrom) {
    // Without a carried cell, or when either operand made no instructions, there is nothing to
    // exchange.
    if (carried_ == nullptr || aFrom >= bFrom || bFrom >= made_.size()) return;
    bool aReads = false, bReads = false;
    for (size_t i = aFrom; i < made_.size(); ++i) {
        const Instruction& q = made_[i];
        // a's instructions make nothing but its own partial result, which
        // b's never touch.
        if (!movable(q) || (i < bFrom && q.target != made_[bFrom - 1].target)) return;
        (i < bFrom ? aReads : bReads) = (i < bFrom ? aReads : bReads) || readsCell(q, *carried_);
    }
    if (!aReads || bReads) return;
    // A pending check or an open jump recorded inside the range would point at the wrong
    // instruction after the exchange.
    for (const PendingStore& store : stores_)
        if (store.checkAt > aFrom) return;
    for (size_t open : openJumps_)
        if (open >= aFrom) return;
    // For S = (S + X) - Y * 2 the order t0 = S + X, t1 = Y * 2 becomes t1 first, then t0, right
    // before the subtraction. The operands keep their cells, so the subtraction itself is
    // unchanged.
    std::rotate(made_.begin() + static_cast<std::ptrdiff_t>(aFrom), made_.begin() + static_cast<std::ptrdiff_t>(bFrom),
                made_.end());
}

void Lowering::shortCircuit(const NumericStep& step) {
    // a && b: a, AndJump, b, Truth, with both results in a's partial
    // result; the jump lands after Truth.
    const LoweredValue a = popInCell();
    Instruction q;
    q.kind = step.kind == NumericStep::AndJump ? Instruction::AndJump : Instruction::OrJump;
    q.left = a.cell;
    // a has been popped, so this is its own depth, the same cell the Truth will write. Both ways
    // to the end thus leave the result in one place.
    q.target = temporary(stack_.size());
    q.localJump = true;
    openJumps_.push_back(made_.size());
    made_.push_back(q);
}

// The opcodes of an operator must stay in the order two cells, number on the right, number on the
// left, as the offsets 0, 1 and 2 rely on it. 3 - X takes offset 2; 2 + 3 first stores the 2 in a
// cell and then takes offset 1.
void Lowering::binary(Instruction::Opcode store, LoweredValue a, const LoweredValue& b, bool whole) {
    if (a.isNumber && b.isNumber) a = inCell(a, stack_.size());
    Instruction q;
    q.kind = a.isNumber ? offset(store, 2) : b.isNumber ? offset(store, 1) : store;
    q.left = a.cell;
    q.right = b.cell;
    q.number = a.isNumber ? a.number : b.number;
    push(q, whole);
}

void Lowering::element(const NumericStep& step, const LoweredValue& written) {
    const Variable& var = *step.var;
    if (written.isNumber) {
        const int32_t i = nearestIndex(written.number);
        if (!indexOutside(var, i, written.number)) {
            // A written index costs no instruction: A(3) is simply the cell 3 past step.cell. The
            // lower bound is not subtracted, so step.cell is where index 0 would lie.
            pushValue(cell(step.cell + cellOffset(i)));
            return;
        }
    }
    // An index outside is reported when the instruction runs.
    const LoweredValue index = inCell(written, stack_.size());
    Instruction q;
    q.kind = Instruction::ReadElement;
    q.expr = step.node;
    q.var = static_cast<int32_t>(&var - program_.variables.data());
    q.low = var.low;
    q.high = var.high;
    q.left = index.cell;
    q.right = step.cell;
    q.wholeIndex = index.whole;
    push(q, var.cls == VarClass::Int);
}

// Counts from the first partial result whatever kept_ is, and so reaches the kept values
// themselves.
CellOffset Lowering::keptTemporary(size_t k) {
    const auto at = static_cast<int32_t>(k);
    temporaries_ = std::max(temporaries_, at + 1);
    return cellOffset(program_.firstTemporary + at);
}

// Depth 0 begins above the kept values: with 2 kept, depth 1 is partial result 3, and the count
// becomes at least 4.
CellOffset Lowering::temporary(size_t depth) {
    const auto at = static_cast<int32_t>(kept_ + depth);
    temporaries_ = std::max(temporaries_, at + 1);
    return cellOffset(program_.firstTemporary + at);
}

// Operands must be popped before this call, since the stack's size picks the target. A sum of
// depths 0 and 1 lands in 0, over its left operand.
void Lowering::push(Instruction q, bool whole) {
    q.target = temporary(stack_.size());
    made_.push_back(q);
    pushValue({false, 0, q.target, whole});
}

void Lowering::pushValue(const LoweredValue& x) {
    stack_.push_back(x);
    // A value without instructions begins at the end of made_, which is how makeCarriedLast sees
    // that an operand made none.
    starts_.push_back(std::min(from_, made_.size()));
}

LoweredValue Lowering::pop() {
    const LoweredValue x = stack_.back();
    stack_.pop_back();
    from_ = std::min(from_, starts_.back());
    starts_.pop_back();
    return x;
}

LoweredValue Lowering::popInCell() {
    const LoweredValue x = pop();
    return inCell(x, stack_.size());
}

LoweredValue Lowering::inCell(const LoweredValue& x, size_t depth) {
    // A variable stays in its own cell; no copy is made.
    if (!x.isNumber) return x;
    Instruction q;
    q.kind = Instruction::StoreNumber;
    q.number = x.number;
    q.target = temporary(depth);
    made_.push_back(q);
    return {false, 0, q.target, x.whole};
}

void lowerStore(Lowering& lowering, const NumericCode& code, CellOffset target, bool truncates, StatementCode& out) {
    const size_t start = out.size();
    bool jumpsWithin = false;
    const LoweredValue result = lowering.lower(code, out, jumpsWithin, true, &target);
    // Redirecting the last instruction is enough only if it alone writes the result: a short
    // circuit writes the partial result and jumps past it. X = Y makes no instruction, so
    // out.back() would not be this code's. X = 5 becomes one StoreNumber straight into X.
    if (!jumpsWithin && out.size() > start && result.cell == out.back().target) {
        out.back().target = target;
        out.back().truncates = truncates;
        return;
    }
    // A jump within the code lands here, at its end, so the copy runs on either path.
    Instruction q;
    q.kind = Instruction::StoreVariable;
    q.target = target;
    q.right = result.cell;
    q.truncates = truncates;
    out.push_back(q);
}

void lowerTest(Lowering& lowering, const NumericCode& code, int32_t jumpTo, StatementCode& out) {
    const size_t start = out.size();
    bool jumpsWithin = false;
    const LoweredValue result = lowering.lower(code, out, jumpsWithin, true);
    Instruction::Opcode test = Instruction::Leave;
    // A last operator that no jump skips tests its operands directly instead of storing a truth to
    // be read back.
    if (!jumpsWithin && out.size() > start && result.cell == out.back().target && storeToTest(out.back().kind, test)) {
        out.back().kind = test;
    } else {
        Instruction q;
        q.kind = Instruction::TestNotEqualConstant;
        q.left = result.cell;
        out.push_back(q);
    }
    // This names a statement, not an instruction; linkInstructions resolves it later.
    out.back().jumpTo = jumpTo;
}

}  // namespace velmo
