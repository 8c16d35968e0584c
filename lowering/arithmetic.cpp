#include "lowering/arithmetic.h"

#include <algorithm>
#include <cmath>

#include "lowering/operator_forms.h"
#include "program/rounding.h"
#include "program/opcodes.h"

namespace velmo {

Lowering::Lowering(const Program& program, int32_t& temporaries)
    : program_(program), temporaries_(temporaries), intCells_(program.initialCells.size()) {
    for (const Variable& var : program.variables)
        if (var.cls == VarClass::Int)
            std::fill_n(intCells_.begin() + var.firstCell, var.cellCount(), true);
}

bool Lowering::holdsWhole(CellOffset at) const {
    const auto index = static_cast<size_t>(cellIndexAt(at));
    return index < intCells_.size() && intCells_[index];
}

bool Lowering::lower(const NumericCode& code, StatementCode& out, LoweredValue& result) {
    stack_.clear();
    made_.clear();
    for (const NumericStep& step : code.steps) {
        if (step.kind == NumericStep::Return) {
            if (stack_.size() != 1) return false;
            result = stack_.back();
            out.insert(out.end(), made_.begin(), made_.end());
            return true;
        }
        if (!take(step)) return false;
    }
    return false;
}

bool Lowering::take(const NumericStep& step) {
    Instruction::Opcode test = Instruction::General;
    int form = 0;
    if (operatorOf(step.kind, test, form)) {
        LoweredValue a, b;
        switch (form) {
        case 0:
            if (!pop(b) || !pop(a)) return false;
            break;
        case 1:
            if (!pop(a)) return false;
            b = number(step.number);
            break;
        case 2:
            if (!pop(a)) return false;
            b = cell(step.cell);
            break;
        case 3: a = cell(step.cell); b = number(step.number); break;
        case 4: a = number(step.number); b = cell(step.cell); break;
        default:
            if (!pop(b)) return false;
            a = cell(step.cell);
            break;
        }
        // Sums, differences and products of whole numbers are whole,
        // and so is every truth.
        const bool arithmetic = test == Instruction::TestAdd || test == Instruction::TestSub ||
                                test == Instruction::TestMul;
        return binary(offset(test, kStoreForm), a, b, !arithmetic || (a.whole && b.whole));
    }
    LoweredValue a, b;
    Instruction q;
    switch (step.kind) {
    case NumericStep::Constant: stack_.push_back(number(step.number)); return true;
    case NumericStep::Cell: stack_.push_back(cell(step.cell)); return true;
    case NumericStep::CellElement: return element(step, cell(step.indexCell));
    case NumericStep::Element: return pop(a) && element(step, a);
    case NumericStep::Div:
        if (!pop(b) || !pop(a)) return false;
        if (a.isNumber && b.isNumber) return false;
        q.kind = a.isNumber ? Instruction::DivideByCell : b.isNumber ? Instruction::DivideConstant
                                                                        : Instruction::Divide;
        q.left = a.cell;
        q.right = b.cell;
        q.number = a.isNumber ? a.number : b.number;
        return push(q, false);
    case NumericStep::ModuloSmallCell: a = cell(step.cell); break;
    case NumericStep::ModuloSmall:
        if (!pop(a)) return false;
        break;
    case NumericStep::Unary:
        if (!pop(a) || a.isNumber) return false;
        q.kind = Instruction::Unary;
        q.op = step.op;
        q.left = a.cell;
        return push(q, step.op != Op::Negate || a.whole);
    case NumericStep::Length:
        q.kind = Instruction::Length;
        q.left = step.cell;
        return push(q, true);
    default: return false;
    }
    // ModuloSmall, ModuloSmallCell
    if (a.isNumber) return false;
    q.kind = Instruction::Remainder;
    q.left = a.cell;
    q.divisor = static_cast<uint32_t>(step.count);
    q.magic = step.magic;
    return push(q, true);
}

bool Lowering::binary(Instruction::Opcode store, const LoweredValue& a, const LoweredValue& b, bool whole) {
    if (a.isNumber && b.isNumber) return false;
    Instruction q;
    q.kind = a.isNumber ? offset(store, 2) : b.isNumber ? offset(store, 1) : store;
    q.left = a.cell;
    q.right = b.cell;
    q.number = a.isNumber ? a.number : b.number;
    return push(q, whole);
}

bool Lowering::element(const NumericStep& step, const LoweredValue& index) {
    const Variable& var = *step.var;
    if (index.isNumber) {
        const int32_t i = nearestIndex(index.number);
        if (indexOutside(var, i, index.number)) return false;
        stack_.push_back(cell(step.cell + cellOffset(i)));
        return true;
    }
    Instruction q;
    q.kind = Instruction::ReadElement;
    q.var = static_cast<int32_t>(&var - program_.variables.data());
    q.low = var.low;
    q.high = var.high;
    q.left = index.cell;
    q.right = step.cell;
    q.wholeIndex = index.whole;
    return push(q, var.cls == VarClass::Int);
}

bool Lowering::push(Instruction q, bool whole) {
    const auto depth = static_cast<int32_t>(stack_.size());
    temporaries_ = std::max(temporaries_, depth + 1);
    q.target = cellOffset(program_.firstTemporary + depth);
    made_.push_back(q);
    stack_.push_back({false, 0, q.target, whole});
    return true;
}

bool Lowering::pop(LoweredValue& x) {
    if (stack_.empty()) return false;
    x = stack_.back();
    stack_.pop_back();
    return true;
}

bool lowerStore(Lowering& lowering, const NumericCode& code, CellOffset target, bool truncates, StatementCode& out) {
    const size_t start = out.size();
    LoweredValue result;
    if (!lowering.lower(code, out, result)) return false;
    if (out.size() == start || result.isNumber || result.cell != out.back().target) {
        out.resize(start);
        return false;
    }
    out.back().target = target;
    out.back().truncates = truncates;
    return true;
}

bool lowerTest(Lowering& lowering, const NumericCode& code, int32_t jumpTo, StatementCode& out) {
    const size_t start = out.size();
    LoweredValue result;
    if (!lowering.lower(code, out, result)) return false;
    if (result.isNumber) {
        out.resize(start);
        return false;
    }
    Instruction::Opcode test = Instruction::General;
    if (out.size() > start && result.cell == out.back().target && storeToTest(out.back().kind, test)) {
        out.back().kind = test;
    } else {
        Instruction q;
        q.kind = Instruction::TestNotEqualConstant;
        q.left = result.cell;
        out.push_back(q);
    }
    out.back().jumpTo = jumpTo;
    return true;
}

}  // namespace velmo
