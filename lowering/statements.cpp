#include "lowering/lowering.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lowering/numeric_code.h"
#include "lowering/operator_forms.h"
#include "lowering/arithmetic.h"
#include "lowering/expressions.h"
#include "lowering/layout.h"
#include "program/rounding.h"
#include "program/opcodes.h"

namespace velmo {

namespace {

void takeTarget(const Program& program, int32_t var, Instruction& q) {
    q.var = var;
    q.target = cellOffset(program.cellOf(var));
}

// A number written in the script, also with a minus sign.
bool writtenNumber(const Expr& node, double& x) {
    if (node.kind == Expr::Number) {
        x = node.number;
        return true;
    }
    if (node.kind == Expr::Unary && node.op == Op::Negate && node.args[0]->kind == Expr::Number) {
        x = -node.args[0]->number;
        return true;
    }
    return false;
}

// NEXT whose limit is a number or a plain INT or FLOAT scalar and whose step
// is a number other than 0: nothing to evaluate, nothing that can fail.
bool takeNext(const Program& program, const Instr& s, StatementCode& out) {
    Instruction q;
    q.jumpTo = s.jumpTo;
    const Expr& limit = *s.expr1;
    Instruction::Opcode kind = Instruction::Next;
    if (limit.kind == Expr::Number) {
        kind = Instruction::NextConstant;
        q.number = limit.number;
    } else if (limit.kind == Expr::Var && !limit.index1) {
        const Variable& var = program.variables[limit.var];
        if (!isNumberScalar(var)) return false;
        q.right = cellOffset(var.firstCell);
    } else {
        return false;
    }
    if (s.expr2) {
        double by = 0;
        if (!writtenNumber(*s.expr2, by) || by == 0) return false;
        q.by = by;
    }
    const Variable& var = program.variables[s.target->var];
    takeTarget(program, s.target->var, q);
    q.truncates = s.stepTruncates && var.cls == VarClass::Int;
    if (q.by > 0 && !q.truncates)
        kind = kind == Instruction::Next ? Instruction::NextUp : Instruction::NextUpConstant;
    q.kind = kind;
    out.push_back(q);
    return true;
}

// S = S + X with S a STRING scalar: X, whose text the statement appends to
// S in place instead of copying S into a new string and back at every
// run, which made a string built up in a loop cost the square of its
// length.
const Expr* appendedText(const Program& program, const Instr& s) {
    const Expr& target = *s.target;
    const Variable& var = program.variables[target.var];
    if (var.cls != VarClass::String || var.isArray || target.index1) return nullptr;
    const Expr& value = *s.expr1;
    if (value.kind != Expr::Binary || value.op != Op::Add) return nullptr;
    const Expr& left = *value.args[0];
    if (left.kind != Expr::Var || left.var != target.var || left.index1) return nullptr;
    return value.args[1].get();
}

// The pin that `ref`, one element of a PIN variable with a written index
// inside its bounds, names; -1 for any other reference.
int32_t writtenPin(const Program& program, const Expr& ref) {
    if (ref.kind != Expr::Var || !ref.index1 || ref.index2 || ref.isRange || ref.isCount) return -1;
    const Variable& var = program.variables[ref.var];
    if (var.cls != VarClass::Pin || !var.isArray) return -1;
    double index = 0;
    if (!writtenNumber(*ref.index1, index)) return -1;
    const int32_t i = nearestIndex(index);
    if (i < var.low || i > var.high) return -1;
    return var.firstPin + (i - var.low);
}

// A written text (its text) or a plain STRING scalar (its cell); false for
// any other expression.
bool plainText(const Program& program, const Expr& node, const std::string*& text, CellOffset& cell) {
    if (node.kind == Expr::Text) {
        text = &node.text;
        return true;
    }
    if (node.kind != Expr::Var || node.index1) return false;
    const Variable& var = program.variables[node.var];
    if (var.cls != VarClass::String || var.isArray) return false;
    cell = cellOffset(var.firstCell);
    return true;
}

// IF S = "ABC", IF S < T ...: a comparison of two texts, as the operators
// compare strings.
bool takeTextTest(const Program& program, const Expr& condition, Instruction& q) {
    if (condition.kind != Expr::Binary) return false;
    switch (condition.op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: break;
    default: return false;
    }
    if (!plainText(program, *condition.args[0], q.leftText, q.left) ||
        !plainText(program, *condition.args[1], q.rightText, q.right))
        return false;
    q.kind = Instruction::TestText;
    q.op = condition.op;
    q.expr = &condition;
    return true;
}

// A written number (into `number`) or a plain INT or FLOAT scalar (its
// cell, into `cell`); false for any other expression.
bool plainLeaf(const Program& program, const Expr& node, bool& isNumber, double& number, CellOffset& cell) {
    isNumber = node.kind == Expr::Number;
    if (isNumber) {
        number = node.number;
        return true;
    }
    if (node.kind != Expr::Var || node.index1 || !isNumberScalar(program.variables[node.var])) return false;
    cell = cellOffset(program.cellOf(node.var));
    return true;
}

// A value for a statement to read: a written number, a plain INT or FLOAT
// scalar, or numeric code made into instructions; false when it is
// none of these.
bool lowerValue(const Program& program, Lowering& lowering, const Expr& node, LoweredValue& value, StatementCode& out) {
    if (plainLeaf(program, node, value.isNumber, value.number, value.cell)) return true;
    const NumericCode* code = lowering.codeOf(node);
    if (code == nullptr) return false;
    bool jumpsWithin = false;
    value = lowering.lower(*code, out, jumpsWithin, false);
    return true;
}

// Gives a table whose values are whole and close together its `dense`
// form, one index instead of a binary search.
void makeDense(CaseTable& table) {
    bool whole = !table.values.empty();
    for (double value : table.values) whole = whole && std::fabs(value) < 1e9 && value == std::trunc(value);
    if (!whole) return;
    const double span = table.values.back() - table.values.front() + 1;
    if (span > 4.0 * static_cast<double>(table.values.size()) + 16) return;
    table.low = table.values.front();
    table.dense.assign(static_cast<size_t>(span), table.otherwise);
    table.span = span;
    for (size_t i = 0; i < table.values.size(); ++i)
        table.dense[static_cast<size_t>(table.values[i] - table.low)] = table.targets[i];
}

// The most CASE values a SWITCH compares one by one rather than looking
// up in its table.
constexpr size_t kMostCasesCompared = 4;

// SWITCH with a numeric selector and written numbers as CASE values. A
// written selector picks its CASE once, here: the statement is a jump.
bool takeSwitch(Program& program, Lowering& lowering, const Instr& s, StatementCode& out) {
    const Expr& selector = *s.expr1;
    auto table = std::make_unique<CaseTable>();
    table->otherwise = s.defaultTarget >= 0 ? s.defaultTarget : s.jumpTo;
    std::vector<std::pair<double, size_t>> cases;  // value, CASE position
    for (size_t i = 0; i < s.items.size(); ++i) {
        double value = 0;
        if (!writtenNumber(*s.items[i], value)) return false;
        cases.push_back({value, i});
    }
    // Sorted by value, the first CASE of a value first; -0 and 0 are one value.
    std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    for (const auto& [value, position] : cases) {
        if (!table->values.empty() && table->values.back() == value) continue;
        table->values.push_back(value);
        table->targets.push_back(s.caseTargets[position]);
    }
    Instruction q;
    if (selector.kind == Expr::Number) {
        q.kind = Instruction::Jump;
        q.jumpTo = table->target(selector.number);
        out.push_back(q);
        return true;
    }
    LoweredValue value;
    if (!lowerValue(program, lowering, selector, value, out) || value.isNumber) return false;
    if (table->values.size() <= kMostCasesCompared) {
        // A few CASEs are compared in turn: a jump through a table, its
        // target changing from one run to the next, is mispredicted far
        // more often than a few tests are.
        for (size_t i = 0; i < table->values.size(); ++i) {
            q.kind = Instruction::TestNotEqualConstant;
            q.left = value.cell;
            q.number = table->values[i];
            q.jumpTo = table->targets[i];
            out.push_back(q);
        }
        q = Instruction{};
        q.kind = Instruction::Jump;
        q.jumpTo = table->otherwise;
        out.push_back(q);
        return true;
    }
    makeDense(*table);
    table->wholeSelector = value.whole || lowering.holdsWhole(value.cell);
    q.kind = Instruction::Switch;
    q.left = value.cell;
    q.op = static_cast<int32_t>(program.caseTables.size());  // its table, until it is laid out
    program.caseTables.push_back(std::move(table));
    out.push_back(q);
    return true;
}

// V = 5, V = -1.5, V = W for plain INT or FLOAT scalars V and W: no
// evaluation at all.
bool takeLeafStore(const Program& program, const Instr& s, StatementCode& out) {
    const Expr& target = *s.target;
    if (target.kind != Expr::Var || target.index1 || !isNumberScalar(program.variables[target.var])) return false;
    const bool intoInt = program.variables[target.var].cls == VarClass::Int;
    Instruction q;
    double number = 0;
    const Expr& value = *s.expr1;
    if (writtenNumber(value, number)) {
        q.kind = Instruction::StoreNumber;
        q.number = intoInt ? truncate(number) : number;
    } else if (value.kind == Expr::Var && !value.index1 && isNumberScalar(program.variables[value.var])) {
        q.kind = Instruction::StoreVariable;
        q.right = cellOffset(program.cellOf(value.var));
        q.truncates = intoInt && program.variables[value.var].cls != VarClass::Int;
    } else {
        return false;
    }
    takeTarget(program, target.var, q);
    out.push_back(q);
    return true;
}

// S = S + X: in place, S + CHR(n) without building the character's string.
void takeAppend(const Program& program, Lowering& lowering, const Instr& s, const Expr& appended, StatementCode& out) {
    Instruction q;
    q.var = s.target->var;
    q.expr = &appended;
    LoweredValue character;
    const size_t start = out.size();
    if (appended.kind == Expr::Call && appended.op == Op::Chr && appended.args.size() == 1 &&
        lowerValue(program, lowering, *appended.args[0], character, out) && !character.isNumber) {
        q.kind = Instruction::AppendChar;
        q.right = character.cell;
    } else {
        out.resize(start);
        q.kind = Instruction::AppendText;
    }
    out.push_back(q);
}

// S = SUBSTR(T, a[, n]) with S and T STRING scalars and a and n written
// numbers or plain INT or FLOAT scalars: the part of T straight into S.
bool takeSubstring(const Program& program, const Instr& s, StatementCode& out) {
    const Expr& target = *s.target;
    const Expr& call = *s.expr1;
    if (target.index1 || program.variables[target.var].cls != VarClass::String ||
        program.variables[target.var].isArray || call.kind != Expr::Call || call.op != Op::Substr ||
        (call.args.size() != 2 && call.args.size() != 3))
        return false;
    Instruction q;
    const std::string* text = nullptr;
    if (!plainText(program, *call.args[0], text, q.left) || text != nullptr ||
        !plainLeaf(program, *call.args[1], q.rightIsNumber, q.number, q.right))
        return false;
    q.hasCount = call.args.size() == 3;
    if (q.hasCount && !plainLeaf(program, *call.args[2], q.countIsNumber, q.count, q.countCell)) return false;
    q.kind = Instruction::Substring;
    q.var = target.var;
    q.expr = &call;
    out.push_back(q);
    return true;
}

bool takeAssign(Program& program, Lowering& lowering, const Instr& s, StatementCode& out) {
    if (s.timing != TimingMode::None) return false;
    if (takeLeafStore(program, s, out)) return true;
    if (const NumericCode* store = lowering.elementStore()) {
        // The index, the value and the store.
        bool jumpsWithin = false;
        lowering.lower(*store, out, jumpsWithin, false);
        return true;
    }
    if (const NumericCode* code = lowering.codeOf(*s.expr1); code != nullptr && code->storeVar >= 0) {
        lowerStore(lowering, *code, cellOffset(program.cellOf(code->storeVar)), code->storeTruncates, out);
        return true;
    }
    if (const Expr* appended = appendedText(program, s)) {
        takeAppend(program, lowering, s, *appended, out);
        return true;
    }
    if (takeSubstring(program, s, out)) return true;
    if (writtenPin(program, *s.target) >= 0 && writtenPin(program, *s.expr1) >= 0) {
        Instruction q;
        q.kind = Instruction::PinCopy;
        q.pin = writtenPin(program, *s.target);
        q.sourcePin = writtenPin(program, *s.expr1);
        out.push_back(q);
        return true;
    }
    return false;
}

bool takeCondition(const Program& program, Lowering& lowering, const Instr& s, StatementCode& out) {
    if (const NumericCode* code = lowering.codeOf(*s.expr1)) {
        lowerTest(lowering, *code, s.jumpTo, out);
        return true;
    }
    Instruction q;
    q.jumpTo = s.jumpTo;
    if (!takeTextTest(program, *s.expr1, q)) return false;
    out.push_back(q);
    return true;
}

// PRINT with a number computed by instructions among its items: an
// instruction for each item, as the statement checks and charges an item
// before it evaluates the next, a number's instructions just before its
// item; the text the items make is held in partial result 0, and the last
// instruction puts it onto the open line. Items that all are written or
// read from a cell are quick to take from their trees, and one
// instruction for the statement keeps the program short (the layout's
// passes and the compile time grow with its length).
bool takePrint(const Program& program, Lowering& lowering, const Instr& s, StatementCode& out,
               std::vector<const Expr*>& computed) {
    const bool computes = std::any_of(s.items.begin(), s.items.end(),
                                      [&](const ExprPtr& item) { return lowering.codeOf(*item) != nullptr; });
    if (!computes) return false;
    const CellOffset text = lowering.keptTemporary(0);
    lowering.keepTemporaries(1);
    for (size_t i = 0; i < s.items.size(); ++i) {
        const Expr& node = *s.items[i];
        // Made in place, as a new instruction is filled by a few stores.
        bool isNumber = false;
        double number = 0;
        CellOffset cell = 0;
        const std::string* written = nullptr;
        Instruction::Opcode kind = Instruction::PrintValue;
        if (plainLeaf(program, node, isNumber, number, cell)) {
            kind = Instruction::PrintNumber;
        } else if (plainText(program, node, written, cell)) {
            kind = Instruction::PrintText;
        } else if (const NumericCode* code = lowering.codeOf(node)) {
            bool jumpsWithin = false;
            cell = lowering.lower(*code, out, jumpsWithin, true).cell;
            kind = Instruction::PrintNumber;
            computed.push_back(&node);
        }
        Instruction& q = out.emplace_back();
        q.kind = kind;
        q.rightIsNumber = isNumber;
        q.number = number;
        q.right = cell;
        q.left = cell;
        q.leftText = written;
        q.expr = &node;
        q.target = text;
        q.op = static_cast<int32_t>(i);
    }
    Instruction& q = out.emplace_back();
    q.kind = Instruction::PrintLine;
    q.target = text;
    return true;
}

}  // namespace

Instruction statementInstruction(const Instr& s) {
    Instruction q;
    q.kind = statementOpcode(s.kind);
    if (s.kind == Instr::Jump) q.jumpTo = s.jumpTo;
    return q;
}

namespace {

// An expression a statement takes as a number: its k-th (expr1, expr2,
// expr3).
struct NumberArgument {
    const Expr* node = nullptr;
    int k = 0;
};

// The expressions `s` takes as numbers that instructions may compute
// before it runs: in the order it evaluates them, as far as nothing it
// does before one of them can fail, charge work or pass it by (a CALLBACK
// checks its id before it evaluates the delay; a TIMER skips the delay
// while it is armed).
size_t numberArguments(const Program& program, const Instr& s, NumberArgument (&out)[3]) {
    size_t n = 0;
    const auto add = [&](const ExprPtr& node, int k) {
        if (node) out[n++] = {node.get(), k};
    };
    switch (s.kind) {
    case Instr::ForNext:
        add(s.expr1, 0);
        add(s.expr2, 1);
        break;
    case Instr::Assign:
        // The times, then the value. A value for a variable that holds
        // numbers, or for an element, an index or a range of one, comes
        // after the cells it goes to are found.
        add(s.expr2, 1);
        add(s.expr3, 2);
        if (!s.target->index1 && !holdsNumbers(program.variables[s.target->var].cls)) add(s.expr1, 0);
        break;
    case Instr::Callback:
    case Instr::Timer:
        if (!s.hasConstId && s.expr1) {
            add(s.expr1, 0);
        } else if (s.kind == Instr::Callback) {
            add(s.expr2, 1);
            add(s.expr3, 2);
        }
        break;
    case Instr::Sleep:
        add(s.expr1, 0);
        add(s.expr2, 1);
        break;
    case Instr::OnEvent:
        if (!s.hasConstId) add(s.expr1, 0);
        break;
    case Instr::Wait:
    case Instr::Seed:
    case Instr::Abort:
    case Instr::Switch: add(s.expr1, 0); break;
    // Taking other values than numbers first, or evaluating nothing.
    case Instr::Jump:
    case Instr::JumpIfFalse:
    case Instr::Print:
    case Instr::End:
    case Instr::Read:
    case Instr::Restore:
    case Instr::MapOn:
    case Instr::Send: break;
    }
    return n;
}

// The statement's own instruction, after the instructions of the numbers
// it takes that have them (into `computed`), as far as their order allows:
// a written number costs nothing to evaluate where it stands, and a number
// with no code ends the run of them.
void takeStatement(const Program& program, Lowering& lowering, const Instr& s, StatementCode& out,
                   std::vector<const Expr*>& computed) {
    uint8_t inCells = 0;
    CellOffset cells[3] = {};
    NumberArgument arguments[3];
    const size_t count = numberArguments(program, s, arguments);
    for (size_t i = 0; i < count; ++i) {
        const Expr& node = *arguments[i].node;
        bool isNumber = false;
        double number = 0;
        CellOffset cell = 0;
        if (plainLeaf(program, node, isNumber, number, cell)) {
            if (isNumber) continue;
        } else if (const NumericCode* code = lowering.codeOf(node)) {
            // Each value keeps its partial result until the statement reads it.
            lowering.keepTemporaries(i);
            bool jumpsWithin = false;
            cell = lowering.lower(*code, out, jumpsWithin, true).cell;
            computed.push_back(&node);
        } else {
            break;
        }
        inCells |= static_cast<uint8_t>(1 << arguments[i].k);
        cells[arguments[i].k] = cell;
    }
    Instruction& q = out.emplace_back();
    q.kind = statementOpcode(s.kind);
    q.computed = inCells;
    q.left = cells[0];
    q.right = cells[1];
    q.third = cells[2];
}

// Appends the instructions of `s`; its statement's own instruction when
// it has no quicker form.
void appendInstructions(Program& program, Lowering& lowering, const Instr& s, StatementCode& out,
                        std::vector<const Expr*>& computed) {
    const size_t start = out.size();
    lowering.beginStatement(start);
    bool taken = false;
    switch (s.kind) {
    case Instr::Jump: {
        Instruction& q = out.emplace_back();
        q.kind = Instruction::Jump;
        q.jumpTo = s.jumpTo;
        taken = true;
        break;
    }
    case Instr::JumpIfFalse: taken = takeCondition(program, lowering, s, out); break;
    case Instr::Assign: taken = takeAssign(program, lowering, s, out); break;
    case Instr::ForNext: taken = takeNext(program, s, out); break;
    case Instr::Print: taken = takePrint(program, lowering, s, out, computed); break;
    case Instr::Switch: taken = takeSwitch(program, lowering, s, out); break;
    // The statements that need more than an instruction gives them.
    case Instr::OnEvent:
    case Instr::Callback:
    case Instr::Timer:
    case Instr::End:
    case Instr::Wait:
    case Instr::Sleep:
    case Instr::Read:
    case Instr::Restore:
    case Instr::Seed:
    case Instr::Abort:
    case Instr::MapOn:
    case Instr::Send: break;
    }
    if (taken) return;
    out.resize(start);
    takeStatement(program, lowering, s, out, computed);
}

}  // namespace

void lowerStatements(Program& program, bool withNumericCode) {
    program.caseTables.clear();
    program.firstTemporary = static_cast<int32_t>(program.initialCells.size());
    int32_t temporaries = 0;
    Lowering lowering(program, temporaries);
    NumericCodes codes;
    if (withNumericCode) lowering.useCodes(&codes);
    Segments segments;
    std::vector<const Expr*> computed;  // a statement's numbers its instructions compute
    program.instructions.clear();
    // Room for three instructions a statement, which most scripts stay
    // within (a PRINT that computes a number takes one for each item),
    // so that the list is seldom copied while it grows: what is reserved
    // and never written costs no memory.
    program.instructions.reserve(program.code.size() * 3 + 1);
    program.statementStart.assign(program.code.size() + 1, 0);
    for (size_t k = 0; k < program.code.size(); ++k) {
        Instr& s = program.code[k];
        if (withNumericCode) codes.translate(program, s);
        const size_t start = program.instructions.size();
        program.statementStart[k] = static_cast<int32_t>(start);
        computed.clear();
        appendInstructions(program, lowering, s, program.instructions, computed);
        const bool walks = std::any_of(program.instructions.begin() + static_cast<std::ptrdiff_t>(start),
                                       program.instructions.end(),
                                       [](const Instruction& q) { return walksTree(q.kind); });
        if (walks) lowerSubtrees(lowering, codes, segments, computed);
    }
    // DATA items and default values are read by walking their trees.
    if (withNumericCode) {
        for (const std::vector<ExprPtr>* nodes : {&program.dataItems, &program.defaults}) {
            for (const ExprPtr& node : *nodes) {
                codes.translate(program, node.get());
                lowerSubtrees(lowering, codes, segments);
            }
        }
    }
    closeStatements(program);
    placeSegments(program, segments);
    linkInstructions(program);
    const size_t cells = program.initialCells.size() + static_cast<size_t>(temporaries);
    program.initialCells.reserve(cells);
    program.initialCells.resize(cells);
}

}  // namespace velmo
