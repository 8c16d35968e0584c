#include "interpreter/quick_statements.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "interpreter/evaluate.h"
#include "interpreter/numeric_code.h"
#include "interpreter/rounding.h"
#include "program/opcodes.h"

namespace velmo {

namespace {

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
    q.jumpTo = s.jumpTo;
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


// The offsets of the forms of one double operator from its Test##op (see
// VELMO_QUICK_OPERATOR_KINDS).
constexpr int kLoopForm = 2;
constexpr int kStoreForm = 4;

// The Test##op of the operator numeric step `kind` applies, in any of its
// six forms, and the form's number (NumericStep::name + form is `kind`);
// false for every other step.
bool operatorOf(NumericStep::Kind kind, QuickStatement::Kind& test, int& form) {
    switch (kind) {
#define VELMO_OPERATOR_FORMS(name, expression)                                                  \
    case NumericStep::name:                                                                     \
    case NumericStep::name##Constant:                                                           \
    case NumericStep::name##Cell:                                                               \
    case NumericStep::name##CellConstant:                                                       \
    case NumericStep::name##ConstantCell:                                                       \
    case NumericStep::name##LeftCell:                                                           \
        test = QuickStatement::Test##name;                                                      \
        form = kind - NumericStep::name;                                                        \
        return true;
        VELMO_DOUBLE_OPERATORS(VELMO_OPERATOR_FORMS)
#undef VELMO_OPERATOR_FORMS
    default: return false;
    }
}

QuickStatement::Kind offset(QuickStatement::Kind kind, int by) { return static_cast<QuickStatement::Kind>(kind + by); }

bool isTest(QuickStatement::Kind kind, bool& constant) {
    switch (kind) {
#define VELMO_TEST_KINDS(name, expression)                            \
    case QuickStatement::Test##name: constant = false; return true;  \
    case QuickStatement::Test##name##Constant: constant = true; return true;
        VELMO_DOUBLE_OPERATORS(VELMO_TEST_KINDS)
#undef VELMO_TEST_KINDS
    default: return false;
    }
}

// The Test##op of a Store##op (with a cell or a number on the right).
bool storeToTest(QuickStatement::Kind kind, QuickStatement::Kind& test) {
    switch (kind) {
#define VELMO_STORE_TESTS(name, expression)                                                   \
    case QuickStatement::Store##name: test = QuickStatement::Test##name; return true;         \
    case QuickStatement::Store##name##Constant: test = QuickStatement::Test##name##Constant; return true;
        VELMO_DOUBLE_OPERATORS(VELMO_STORE_TESTS)
#undef VELMO_STORE_TESTS
    default: return false;
    }
}

// Whether `jumpTo` of the kind names a statement.
bool jumps(QuickStatement::Kind kind) {
    bool constant = false;
    switch (kind) {
#define VELMO_LOOP_KINDS(name, expression) case QuickStatement::Loop##name: case QuickStatement::Loop##name##Constant:
        VELMO_DOUBLE_OPERATORS(VELMO_LOOP_KINDS)
#undef VELMO_LOOP_KINDS
    case QuickStatement::Jump:
    case QuickStatement::TestCode:
    case QuickStatement::Next:
    case QuickStatement::NextConstant:
    case QuickStatement::TestText: return true;
    default: return isTest(kind, constant);
    }
}

// A value of arithmetic made into quick statements: a cell (a variable's or
// a partial result's) or a written number.
struct LoweredValue {
    bool isNumber = false;
    double number = 0;
    CellOffset cell = 0;
    bool whole = false;   // always a whole number (or an infinity or NaN)
};

// Numeric code as three-address quick statements: the value the code's
// stack holds at depth d lives in partial-result cell d. A step without a
// quick form (a call, a computed value such as RANDOM, && and ||, an
// integer-view operator) makes the whole code stay numeric code. Every
// step made only reads cells and writes partial results, and those that
// can fail (an index outside, a division by zero, a dividend beyond 32
// bits) leave the statement to its Instr, which runs it from the start
// and reports what the tree walk reports.
class Lowering {
public:
    Lowering(const Program& program, int32_t& temporaries)
        : program_(program), temporaries_(temporaries), intCells_(program.initialCells.size()) {
        for (const Variable& var : program.variables)
            if (var.cls == VarClass::Int)
                std::fill_n(intCells_.begin() + var.firstCell, var.cellCount(), true);
    }

    // Whether the cell is one of an INT, which only ever holds whole numbers.
    bool holdsWhole(CellOffset at) const {
        const auto index = static_cast<size_t>(cellIndexAt(at));
        return index < intCells_.size() && intCells_[index];
    }

    // Appends the quick statements of `code` to `out` and gives the value
    // they leave; false, appending nothing, when the code has a step
    // without a quick form.
    bool lower(const NumericCode& code, QuickCode& out, LoweredValue& result) {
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

private:
    bool take(const NumericStep& step) {
        QuickStatement::Kind test = QuickStatement::General;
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
            const bool arithmetic = test == QuickStatement::TestAdd || test == QuickStatement::TestSub ||
                                    test == QuickStatement::TestMul;
            return binary(offset(test, kStoreForm), a, b, !arithmetic || (a.whole && b.whole));
        }
        LoweredValue a, b;
        QuickStatement q;
        switch (step.kind) {
        case NumericStep::Constant: stack_.push_back(number(step.number)); return true;
        case NumericStep::Cell: stack_.push_back(cell(step.cell)); return true;
        case NumericStep::CellElement: return element(step, cell(step.indexCell));
        case NumericStep::Element: return pop(a) && element(step, a);
        case NumericStep::Div:
            if (!pop(b) || !pop(a)) return false;
            if (a.isNumber && b.isNumber) return false;
            q.kind = a.isNumber ? QuickStatement::DivideByCell : b.isNumber ? QuickStatement::DivideConstant
                                                                            : QuickStatement::Divide;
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
            q.kind = QuickStatement::Unary;
            q.op = step.op;
            q.left = a.cell;
            return push(q, step.op != Op::Negate || a.whole);
        case NumericStep::Length:
            q.kind = QuickStatement::Length;
            q.left = step.cell;
            return push(q, true);
        default: return false;
        }
        // ModuloSmall, ModuloSmallCell
        if (a.isNumber) return false;
        q.kind = QuickStatement::Remainder;
        q.left = a.cell;
        q.divisor = static_cast<uint32_t>(step.count);
        q.magic = step.magic;
        return push(q, true);
    }

    bool binary(QuickStatement::Kind store, const LoweredValue& a, const LoweredValue& b, bool whole) {
        if (a.isNumber && b.isNumber) return false;
        QuickStatement q;
        q.kind = a.isNumber ? offset(store, 2) : b.isNumber ? offset(store, 1) : store;
        q.left = a.cell;
        q.right = b.cell;
        q.number = a.isNumber ? a.number : b.number;
        return push(q, whole);
    }

    // Element i of an INT or FLOAT array: a written index names its cell
    // here, any other is read from `index`'s cell at run time.
    bool element(const NumericStep& step, const LoweredValue& index) {
        const Variable& var = *step.var;
        if (index.isNumber) {
            const int32_t i = nearestIndex(index.number);
            if (indexOutside(var, i, index.number)) return false;
            stack_.push_back(cell(step.cell + cellOffset(i)));
            return true;
        }
        QuickStatement q;
        q.kind = QuickStatement::ReadElement;
        q.var = static_cast<int32_t>(&var - program_.variables.data());
        q.low = var.low;
        q.high = var.high;
        q.left = index.cell;
        q.right = step.cell;
        q.wholeIndex = index.whole;
        return push(q, var.cls == VarClass::Int);
    }

    // `q` computes the value at the present depth into its partial result.
    bool push(QuickStatement q, bool whole) {
        const auto depth = static_cast<int32_t>(stack_.size());
        temporaries_ = std::max(temporaries_, depth + 1);
        q.target = cellOffset(program_.firstTemporary + depth);
        made_.push_back(q);
        stack_.push_back({false, 0, q.target, whole});
        return true;
    }

    bool pop(LoweredValue& x) {
        if (stack_.empty()) return false;
        x = stack_.back();
        stack_.pop_back();
        return true;
    }

    static LoweredValue number(double x) { return {true, x, 0, x == std::trunc(x)}; }
    LoweredValue cell(CellOffset at) const { return {false, 0, at, holdsWhole(at)}; }

    const Program& program_;
    int32_t& temporaries_;
    std::vector<bool> intCells_;   // per cell of the variables: an INT's
    std::vector<LoweredValue> stack_;
    QuickCode made_;
};

// The last quick statement of `code` made into `target` (an INT when
// `truncates`); false, making nothing, when the code has no quick form or
// its value is not the last one made.
bool lowerStore(Lowering& lowering, const NumericCode& code, CellOffset target, bool truncates, QuickCode& out) {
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

// A condition: its code, ending in the Test##op of its last operator, or in
// a test of its value against 0.
bool lowerTest(Lowering& lowering, const NumericCode& code, int32_t jumpTo, QuickCode& out) {
    const size_t start = out.size();
    LoweredValue result;
    if (!lowering.lower(code, out, result)) return false;
    if (result.isNumber) {
        out.resize(start);
        return false;
    }
    QuickStatement::Kind test = QuickStatement::General;
    if (out.size() > start && result.cell == out.back().target && storeToTest(out.back().kind, test)) {
        out.back().kind = test;
    } else {
        QuickStatement q;
        q.kind = QuickStatement::TestNotEqualConstant;
        q.left = result.cell;
        out.push_back(q);
    }
    out.back().jumpTo = jumpTo;
    return true;
}

// A value for a statement to read: a written number, a plain INT or FLOAT
// scalar, or numeric code made into quick statements; false when it is
// none of these.
bool lowerValue(const Program& program, Lowering& lowering, const Expr& node, LoweredValue& value, QuickCode& out) {
    if (plainLeaf(program, node, value.isNumber, value.number, value.cell)) return true;
    return node.numericCode && lowering.lower(*node.numericCode, out, value);
}

// The most CASE values a SWITCH compares one by one rather than looking
// up in its table.
constexpr size_t kMostCasesCompared = 4;

// SWITCH with a numeric selector and written numbers as CASE values. A
// written selector picks its CASE once, here: the statement is a jump.
bool takeSwitch(Program& program, Lowering& lowering, const Instr& s, QuickCode& out) {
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
    bool whole = !table->values.empty();
    for (double value : table->values) whole = whole && std::fabs(value) < 1e9 && value == std::trunc(value);
    if (whole) {
        const double span = table->values.back() - table->values.front() + 1;
        if (span <= 4.0 * static_cast<double>(table->values.size()) + 16) {
            table->low = table->values.front();
            table->dense.assign(static_cast<size_t>(span), table->otherwise);
            table->span = span;
            for (size_t i = 0; i < table->values.size(); ++i)
                table->dense[static_cast<size_t>(table->values[i] - table->low)] = table->targets[i];
        }
    }
    QuickStatement q;
    if (selector.kind == Expr::Number) {
        q.kind = QuickStatement::Jump;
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
            q.kind = QuickStatement::TestNotEqualConstant;
            q.left = value.cell;
            q.number = table->values[i];
            q.jumpTo = table->targets[i];
            out.push_back(q);
        }
        q = QuickStatement{};
        q.kind = QuickStatement::Jump;
        q.jumpTo = table->otherwise;
        out.push_back(q);
        return true;
    }
    table->wholeSelector = value.whole || lowering.holdsWhole(value.cell);
    q.kind = QuickStatement::Switch;
    q.left = value.cell;
    q.op = static_cast<int32_t>(program.caseTables.size());  // its table, until it is laid out
    program.caseTables.push_back(std::move(table));
    out.push_back(q);
    return true;
}

// A[I] = X with an element-store code (Instr::numericCode) whose index is a
// plain scalar and whose value is a leaf or has quick statements.
bool takeStoreAtIndex(const Program& program, Lowering& lowering, const Instr& s, QuickCode& out) {
    const NumericCode& store = *s.numericCode;
    if (store.steps.empty() || store.steps[0].kind != NumericStep::CellElementCell) return false;
    QuickStatement q;
    LoweredValue value;
    if (!lowerValue(program, lowering, *s.expr1, value, out)) return false;
    q.kind = QuickStatement::StoreAtIndex;
    q.var = s.target->var;
    const Variable& array = program.variables[q.var];
    q.low = array.low;
    q.high = array.high;
    q.target = cellOffset(array.firstCell - array.low);
    q.left = store.steps[0].indexCell;
    q.wholeIndex = lowering.holdsWhole(q.left);
    q.rightIsNumber = value.isNumber;
    q.number = value.number;
    q.right = value.cell;
    // The store step at the end tells whether the value needs truncating.
    q.truncates = store.steps[store.steps.size() - 2].kind == NumericStep::StoreIntElement;
    out.push_back(q);
    return true;
}

// V = 5, V = -1.5, V = W for plain INT or FLOAT scalars V and W: no
// evaluation at all.
bool takeLeafStore(const Program& program, const Instr& s, QuickCode& out) {
    const Expr& target = *s.target;
    if (target.kind != Expr::Var || target.index1 || !isNumberScalar(program.variables[target.var])) return false;
    const bool intoInt = program.variables[target.var].cls == VarClass::Int;
    QuickStatement q;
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
    out.push_back(q);
    return true;
}

// Whether a quick statement of the kind may leave its statement to the
// Instr.
bool mayFail(QuickStatement::Kind kind) {
    switch (kind) {
    case QuickStatement::ReadElement:
    case QuickStatement::Divide:
    case QuickStatement::DivideConstant:
    case QuickStatement::DivideByCell:
    case QuickStatement::Remainder: return true;
    default: return false;
    }
}

// S = S + X: in place, S + CHR(n) without building the character's string.
// The character's number may not leave the statement to its Instr, which
// would charge a copy of S instead of the character.
void takeAppend(const Program& program, Lowering& lowering, const Instr& s, const Expr& appended, QuickCode& out) {
    QuickStatement q;
    q.var = s.target->var;
    LoweredValue character;
    const size_t start = out.size();
    if (appended.kind == Expr::Call && appended.op == Op::Chr && appended.args.size() == 1 &&
        lowerValue(program, lowering, *appended.args[0], character, out) && !character.isNumber &&
        std::none_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                     [](const QuickStatement& made) { return mayFail(made.kind); })) {
        q.kind = QuickStatement::AppendChar;
        q.right = character.cell;
    } else {
        out.resize(start);
        q.kind = QuickStatement::AppendText;
        q.appended = &appended;
    }
    out.push_back(q);
}

// S = SUBSTR(T, a[, n]) with S and T STRING scalars and a and n written
// numbers or plain INT or FLOAT scalars: the part of T straight into S.
bool takeSubstring(const Program& program, const Instr& s, QuickCode& out) {
    const Expr& target = *s.target;
    const Expr& call = *s.expr1;
    if (target.index1 || program.variables[target.var].cls != VarClass::String ||
        program.variables[target.var].isArray || call.kind != Expr::Call || call.op != Op::Substr ||
        (call.args.size() != 2 && call.args.size() != 3))
        return false;
    QuickStatement q;
    const std::string* text = nullptr;
    if (!plainText(program, *call.args[0], text, q.left) || text != nullptr ||
        !plainLeaf(program, *call.args[1], q.rightIsNumber, q.number, q.right))
        return false;
    q.hasCount = call.args.size() == 3;
    if (q.hasCount && !plainLeaf(program, *call.args[2], q.countIsNumber, q.by, q.target)) return false;
    q.kind = QuickStatement::Substring;
    q.var = target.var;
    q.appended = &call;
    out.push_back(q);
    return true;
}

bool takeAssign(Program& program, Lowering& lowering, const Instr& s, QuickCode& out) {
    if (s.timing != TimingMode::None) return false;
    if (takeLeafStore(program, s, out)) return true;
    if (s.numericCode) {
        if (takeStoreAtIndex(program, lowering, s, out)) return true;
        QuickStatement q;
        q.kind = QuickStatement::ElementStore;
        q.code = s.numericCode.get();
        out.push_back(q);
        return true;
    }
    if (const NumericCode* code = s.expr1->numericCode.get(); code != nullptr && code->storeVar >= 0) {
        const CellOffset target = cellOffset(program.cellOf(code->storeVar));
        if (lowerStore(lowering, *code, target, code->storeTruncates, out)) return true;
        QuickStatement q;
        q.kind = QuickStatement::StoreCode;
        q.code = code;
        takeTarget(program, code->storeVar, q);
        q.truncates = code->storeTruncates;
        out.push_back(q);
        return true;
    }
    if (const Expr* appended = appendedText(program, s)) {
        takeAppend(program, lowering, s, *appended, out);
        return true;
    }
    if (takeSubstring(program, s, out)) return true;
    if (writtenPin(program, *s.target) >= 0 && writtenPin(program, *s.expr1) >= 0) {
        QuickStatement q;
        q.kind = QuickStatement::PinCopy;
        q.pin = writtenPin(program, *s.target);
        q.sourcePin = writtenPin(program, *s.expr1);
        out.push_back(q);
        return true;
    }
    return false;
}

bool takeCondition(const Program& program, Lowering& lowering, const Instr& s, QuickCode& out) {
    if (const NumericCode* code = s.expr1->numericCode.get()) {
        if (lowerTest(lowering, *code, s.jumpTo, out)) return true;
        QuickStatement q;
        q.kind = QuickStatement::TestCode;
        q.code = code;
        q.jumpTo = s.jumpTo;
        out.push_back(q);
        return true;
    }
    QuickStatement q;
    q.jumpTo = s.jumpTo;
    takeTextTest(program, *s.expr1, q);
    if (q.kind == QuickStatement::General) return false;
    out.push_back(q);
    return true;
}

// Appends the quick statements of `s`; one General when it has no quick
// form.
void appendQuickForm(Program& program, Lowering& lowering, const Instr& s, QuickCode& out) {
    const size_t start = out.size();
    bool taken = false;
    switch (s.kind) {
    case Instr::Jump: {
        QuickStatement q;
        q.kind = QuickStatement::Jump;
        q.jumpTo = s.jumpTo;
        out.push_back(q);
        taken = true;
        break;
    }
    case Instr::JumpIfFalse: taken = takeCondition(program, lowering, s, out); break;
    case Instr::Assign: taken = takeAssign(program, lowering, s, out); break;
    case Instr::ForNext: {
        QuickStatement q;
        takeNext(program, s, q);
        taken = q.kind != QuickStatement::General;
        if (taken) out.push_back(q);
        break;
    }
    case Instr::Switch: taken = takeSwitch(program, lowering, s, out); break;
    default: break;
    }
    if (taken) return;
    out.resize(start);
    out.emplace_back();
}

// A jump to a test of two cells or a cell and a number, as WEND and BREAK
// often are, runs the test itself: one dispatch for the two statements.
void fuseJumpsToTests(std::vector<QuickStatement>& quick) {
    for (QuickStatement& q : quick) {
        if (q.kind != QuickStatement::Jump) continue;
        const QuickStatement& test = quick[q.jumpTo];
        bool constant = false;
        if (!isTest(test.kind, constant) || test.first != 1) continue;
        const int32_t via = q.jumpTo;
        const int32_t instr = q.instr;
        const uint8_t first = q.first;
        q = test;
        q.kind = offset(test.kind, kLoopForm);
        q.via = via;
        q.instr = instr;
        q.first = first;
        q.fusedJump = 1;
    }
}

// Whether the loop may go on from a quick statement of the kind other than
// to the next: the end of a block.
bool endsBlock(QuickStatement::Kind kind) {
    switch (kind) {
    case QuickStatement::Leave:
    case QuickStatement::General:
    case QuickStatement::Switch: return true;
    default: return jumps(kind);
    }
}

// The blocks of the statement count: a block begins where a jump lands and
// after each end of a block; it runs to the next end of a block.
void countBlocks(Program& program) {
    std::vector<QuickStatement>& quick = program.quick;
    std::vector<bool> begins(quick.size(), false);
    begins[0] = true;
    for (size_t i = 0; i < quick.size(); ++i) {
        const QuickStatement& q = quick[i];
        if (endsBlock(q.kind) && i + 1 < quick.size()) begins[i + 1] = true;
        if (jumps(q.kind)) begins[q.jumpTo] = true;
    }
    for (const std::unique_ptr<CaseTable>& table : program.caseTables) {
        for (int32_t target : table->targets) begins[target] = true;
        for (int32_t target : table->dense) begins[target] = true;
        begins[table->otherwise] = true;
    }
    int32_t after = 0;
    for (size_t i = quick.size(); i-- > 0;) {
        QuickStatement& q = quick[i];
        q.after = endsBlock(q.kind) ? 0 : after;
        after = q.after + q.first;
        q.weight = begins[i] ? after : 0;
    }
}

// Program::quick holds each statement's quick statements from where
// Program::quickEntry says, their jumps naming statements: counts them,
// ends them with the Leave and makes the jumps the loop's.
void finishQuickStatements(Program& program) {
    const auto size = static_cast<int32_t>(program.code.size());
    program.quickEntry[size] = static_cast<int32_t>(program.quick.size());
    for (int32_t k = 0; k < size; ++k) {
        for (int32_t i = program.quickEntry[k]; i < program.quickEntry[k + 1]; ++i) {
            program.quick[i].instr = k;
            program.quick[i].first = i == program.quickEntry[k] ? 1 : 0;
        }
    }
    QuickStatement leave;
    leave.kind = QuickStatement::Leave;
    leave.instr = size;
    leave.first = 0;
    program.quick.push_back(leave);
    // Jumps name statements until here; from now on where their quick
    // statements start. A target outside the program ends the run, as the
    // end of the program does.
    const auto entry = [&](int32_t k) { return program.quickEntry[k >= 0 && k <= size ? k : size]; };
    for (QuickStatement& q : program.quick)
        if (jumps(q.kind)) q.jumpTo = entry(q.jumpTo);
    for (const std::unique_ptr<CaseTable>& table : program.caseTables) {
        for (int32_t& target : table->targets) target = entry(target);
        for (int32_t& target : table->dense) target = entry(target);
        table->otherwise = entry(table->otherwise);
    }
    fuseJumpsToTests(program.quick);
    countBlocks(program);
    // The loop jumps by the distance in bytes from the quick statement it
    // is at; each SWITCH has a table of its own.
    const auto distance = [](int32_t to, size_t from) {
        return (to - static_cast<int32_t>(from)) * static_cast<int32_t>(sizeof(QuickStatement));
    };
    for (size_t i = 0; i < program.quick.size(); ++i) {
        QuickStatement& q = program.quick[i];
        if (jumps(q.kind)) q.jumpTo = distance(q.jumpTo, i);
        if (q.fusedJump) q.via = distance(q.via, i);
        if (q.kind != QuickStatement::Switch) continue;
        CaseTable& table = *program.caseTables[q.op];
        for (int32_t& target : table.targets) target = distance(target, i);
        for (int32_t& target : table.dense) target = distance(target, i);
        table.otherwise = distance(table.otherwise, i);
        q.cases = &table;
    }
}

}  // namespace

void layOutQuickStatements(Program& program, std::vector<QuickCode> forms) {
    program.quick.clear();
    program.quickEntry.assign(program.code.size() + 1, 0);
    for (size_t k = 0; k < forms.size(); ++k) {
        program.quickEntry[k] = static_cast<int32_t>(program.quick.size());
        program.quick.insert(program.quick.end(), forms[k].begin(), forms[k].end());
    }
    finishQuickStatements(program);
}

void prepareQuickStatements(Program& program) {
    program.caseTables.clear();
    program.firstTemporary = static_cast<int32_t>(program.initialCells.size());
    int32_t temporaries = 0;
    Lowering lowering(program, temporaries);
    program.quick.clear();
    program.quick.reserve(program.code.size() + 1);
    program.quickEntry.assign(program.code.size() + 1, 0);
    for (size_t k = 0; k < program.code.size(); ++k) {
        program.quickEntry[k] = static_cast<int32_t>(program.quick.size());
        appendQuickForm(program, lowering, program.code[k], program.quick);
    }
    finishQuickStatements(program);
    program.initialCells.resize(program.initialCells.size() + static_cast<size_t>(temporaries));
}

}  // namespace velmo
