#include "interpreter/quick_statements.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "interpreter/numeric_code.h"
#include "interpreter/rounding.h"
#include "program/opcodes.h"

namespace velmo {

namespace {

// Makes `q` a Test##op or Store##op of the pair `code` when it is one.
bool takePair(const NumericCode& code, bool test, QuickStatement& q) {
    switch (code.pairKind) {
#define VELMO_QUICK_PAIR(name, expression)                                                        \
    case NumericStep::name##Constant:                                                             \
        q.kind = test ? QuickStatement::Test##name##Constant : QuickStatement::Store##name##Constant; \
        break;                                                                                    \
    case NumericStep::name##Cell:                                                                 \
        q.kind = test ? QuickStatement::Test##name : QuickStatement::Store##name;                 \
        break;
        VELMO_DOUBLE_OPERATORS(VELMO_QUICK_PAIR)
#undef VELMO_QUICK_PAIR
    default: return false;
    }
    const NumericStep& op = *code.pairRight;
    q.left = code.pairLeft;
    q.right = op.cell;
    q.number = op.number;
    return true;
}

void takeTarget(const Program& program, int32_t var, QuickStatement& q) {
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
void takeNext(const Program& program, const Instr& s, QuickStatement& q) {
    const Expr& limit = *s.expr1;
    QuickStatement::Kind kind = QuickStatement::Next;
    if (limit.kind == Expr::Number) {
        kind = QuickStatement::NextConstant;
        q.number = limit.number;
    } else if (limit.kind == Expr::Var && !limit.index1) {
        const Variable& var = program.variables[limit.var];
        if (!isNumberScalar(var)) return;
        q.right = cellOffset(var.firstCell);
    } else {
        return;
    }
    if (s.expr2) {
        double by = 0;
        if (!writtenNumber(*s.expr2, by) || by == 0) return;
        q.by = by;
    }
    const Variable& var = program.variables[s.target->var];
    q.kind = kind;
    takeTarget(program, s.target->var, q);
    q.truncates = s.stepTruncates && var.cls == VarClass::Int;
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

// SWITCH with a numeric selector and written numbers as CASE values. A
// written selector picks its CASE once, here: the statement is a jump.
void takeSwitch(const Program& program, const Instr& s, QuickStatement& q) {
    const Expr& selector = *s.expr1;
    if (selector.numericCode) {
        q.code = selector.numericCode.get();
    } else if (selector.kind == Expr::Var && !selector.index1 && isNumberScalar(program.variables[selector.var])) {
        q.left = cellOffset(program.cellOf(selector.var));
    } else if (selector.kind != Expr::Number) {
        return;
    }
    auto table = std::make_shared<CaseTable>();
    table->otherwise = s.defaultTarget >= 0 ? s.defaultTarget : s.jumpTo;
    std::vector<std::pair<double, size_t>> cases;  // value, CASE position
    for (size_t i = 0; i < s.items.size(); ++i) {
        double value = 0;
        if (!writtenNumber(*s.items[i], value)) return;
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
    bool whole = !table->values.empty();
    for (double value : table->values) whole = whole && std::fabs(value) < 1e9 && value == std::trunc(value);
    if (whole) {
        const double span = table->values.back() - table->values.front() + 1;
        if (span <= 4.0 * static_cast<double>(table->values.size()) + 16) {
            table->low = table->values.front();
            table->dense.assign(static_cast<size_t>(span), table->otherwise);
            for (size_t i = 0; i < table->values.size(); ++i)
                table->dense[static_cast<size_t>(table->values[i] - table->low)] = table->targets[i];
        }
    }
    if (selector.kind == Expr::Number) {
        q.kind = QuickStatement::Jump;
        q.jumpTo = table->target(selector.number);
        return;
    }
    q.kind = QuickStatement::Switch;
    q.cases = std::move(table);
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
void takeTextTest(const Program& program, const Expr& condition, QuickStatement& q) {
    if (condition.kind != Expr::Binary) return;
    switch (condition.op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: break;
    default: return;
    }
    if (!plainText(program, *condition.args[0], q.leftText, q.left) ||
        !plainText(program, *condition.args[1], q.rightText, q.right))
        return;
    q.kind = QuickStatement::TestText;
    q.op = condition.op;
    q.appended = &condition;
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

// A[I] = X with an element-store code (Instr::numericCode) whose index is a
// plain scalar and whose value is a leaf or has code of its own.
void takeStoreAtIndex(const Program& program, const Instr& s, QuickStatement& q) {
    const NumericCode& store = *s.numericCode;
    if (store.steps.empty() || store.steps[0].kind != NumericStep::CellElementCell) return;
    const bool leaf = plainLeaf(program, *s.expr1, q.rightIsNumber, q.number, q.right);
    if (!leaf && !s.expr1->numericCode) return;
    q.kind = QuickStatement::StoreAtIndex;
    q.var = s.target->var;
    q.left = store.steps[0].indexCell;
    q.code = s.expr1->numericCode.get();
    // The store step at the end tells whether the value needs truncating.
    q.truncates = store.steps[store.steps.size() - 2].kind == NumericStep::StoreIntElement;
}

// V = 5, V = -1.5, V = W for plain INT or FLOAT scalars V and W: no
// evaluation at all.
bool takeLeafStore(const Program& program, const Instr& s, QuickStatement& q) {
    const Expr& target = *s.target;
    if (target.kind != Expr::Var || target.index1 || !isNumberScalar(program.variables[target.var])) return false;
    const bool intoInt = program.variables[target.var].cls == VarClass::Int;
    double number = 0;
    const Expr& value = *s.expr1;
    if (writtenNumber(value, number)) {
        q.kind = QuickStatement::StoreNumber;
        q.number = intoInt ? truncate(number) : number;
    } else if (value.kind == Expr::Var && !value.index1 && isNumberScalar(program.variables[value.var])) {
        q.kind = QuickStatement::StoreVariable;
        q.right = cellOffset(program.cellOf(value.var));
        q.truncates = intoInt && program.variables[value.var].cls != VarClass::Int;
    } else {
        return false;
    }
    takeTarget(program, target.var, q);
    return true;
}

QuickStatement quickForm(const Program& program, const Instr& s) {
    QuickStatement q;
    q.jumpTo = s.jumpTo;
    switch (s.kind) {
    case Instr::Jump: q.kind = QuickStatement::Jump; break;
    case Instr::JumpIfFalse:
        if (const NumericCode* code = s.expr1->numericCode.get()) {
            if (!takePair(*code, true, q)) {
                q.kind = QuickStatement::TestCode;
                q.code = code;
            }
        } else {
            takeTextTest(program, *s.expr1, q);
        }
        break;
    case Instr::Assign:
        if (s.timing != TimingMode::None || takeLeafStore(program, s, q)) break;
        if (s.numericCode) {
            q.kind = QuickStatement::ElementStore;
            q.code = s.numericCode.get();
            takeStoreAtIndex(program, s, q);
        } else if (const NumericCode* code = s.expr1->numericCode.get(); code != nullptr && code->storeVar >= 0) {
            if (!takePair(*code, false, q)) {
                q.kind = code->steps.size() == 2 && code->steps[0].kind == NumericStep::ModuloSmallCell
                             ? QuickStatement::StoreRemainder
                             : QuickStatement::StoreCode;
                q.code = code;
            }
            takeTarget(program, code->storeVar, q);
            q.truncates = code->storeTruncates;
        } else if (const Expr* appended = appendedText(program, s)) {
            q.var = s.target->var;
            // CHR of a number: the one character, without building a string.
            const bool character = appended->kind == Expr::Call && appended->op == Op::Chr &&
                                   appended->args.size() == 1 && appended->args[0]->numericCode;
            q.kind = character ? QuickStatement::AppendChar : QuickStatement::AppendText;
            q.appended = character ? appended->args[0].get() : appended;
        } else if (writtenPin(program, *s.target) >= 0 && writtenPin(program, *s.expr1) >= 0) {
            q.kind = QuickStatement::PinCopy;
            q.pin = writtenPin(program, *s.target);
            q.sourcePin = writtenPin(program, *s.expr1);
        }
        break;
    case Instr::ForNext: takeNext(program, s, q); break;
    case Instr::Switch: takeSwitch(program, s, q); break;
    default: break;
    }
    return q;
}

}  // namespace

void prepareQuickStatements(Program& program) {
    program.quick.clear();
    program.quick.reserve(program.code.size());
    for (const Instr& s : program.code) program.quick.push_back(quickForm(program, s));
}

}  // namespace velmo
