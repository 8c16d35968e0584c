#include "lowering/numeric_code.h"

#include <cmath>
#include <memory>
#include <vector>

#include "program/numeric.h"
#include "program/rounding.h"

namespace velmo {

namespace {


// Which variable reads always give a plain number. Bool cells may carry a
// pin's previous level and pins always do, so both take the general way.
bool readsPlainNumber(const Program& program, const Expr& node, bool indexNumeric) {
    const Variable& var = program.variables[node.var];
    switch (var.cls) {
    case VarClass::Int:
    case VarClass::Float:
        if (!var.isArray) return !node.index1;
        return node.index1 && !node.isRange && !node.isCount && indexNumeric;
    case VarClass::Constant: return isPlainNumber(program.constants[var.firstCell]);  // constants never change
    case VarClass::EventId:
    case VarClass::Time:
    case VarClass::Random:
    case VarClass::TdScale:
    case VarClass::Node:
    case VarClass::DateField:
    case VarClass::Control: return true;
    default: return false;
    }
}

// Whether `node` always yields a whole number (or an infinity or NaN, which
// truncation leaves as they are), so that storing it into an INT needs no
// truncation. INT cells only ever hold such numbers: every store truncates.
// Sums, differences and products of whole numbers are whole, and so is
// every integer-view and truth result.
bool yieldsWhole(const Program& program, const Expr& node) {
    switch (node.kind) {
    case Expr::Number: return !(std::fabs(node.number) < 4503599627370496.0) || node.number == truncate(node.number);
    case Expr::Var: {
        const Variable& var = program.variables[node.var];
        return var.cls == VarClass::Int && !node.isRange && !node.isCount && (var.isArray == (node.index1 != nullptr));
    }
    case Expr::Unary: return node.op != Op::Negate || yieldsWhole(program, *node.args[0]);
    case Expr::Binary:
        switch (node.op) {
        case Op::Add:
        case Op::Sub:
        case Op::Mul: return yieldsWhole(program, *node.args[0]) && yieldsWhole(program, *node.args[1]);
        case Op::Div: return false;
        default: return true;  // integer-view operators and truths
        }
    case Expr::Call:
        switch (node.op) {
        case Op::Int:
        case Op::Len: return true;
        case Op::Abs: return yieldsWhole(program, *node.args[0]);
        case Op::Min:
        case Op::Max: return yieldsWhole(program, *node.args[0]) && yieldsWhole(program, *node.args[1]);
        default: return false;
        }
    default: return false;
    }
}

NumericStep::Kind binaryKind(int32_t op) {
    switch (op) {
    case Op::Add: return NumericStep::Add;
    case Op::Sub: return NumericStep::Sub;
    case Op::Mul: return NumericStep::Mul;
    case Op::Div: return NumericStep::Div;
    case Op::Mod: return NumericStep::Modulo;
    case Op::Lt: return NumericStep::Less;
    case Op::Le: return NumericStep::LessEqual;
    case Op::Gt: return NumericStep::Greater;
    case Op::Ge: return NumericStep::GreaterEqual;
    case Op::Eq: return NumericStep::Equal;
    case Op::Ne: return NumericStep::NotEqual;
    default: return NumericStep::Binary;
    }
}

bool hasOperandForms(NumericStep::Kind kind) {
    switch (kind) {
#define VELMO_FORMS(name, expression) case NumericStep::name:
        VELMO_DOUBLE_OPERATORS(VELMO_FORMS)
#undef VELMO_FORMS
        return true;
    default: return false;
    }
}

// When the right operand came out as one constant or cell step, the
// operator takes it itself and that step goes.
[[gnu::noinline]] void fuseRightOperand(NumericStep& step, std::vector<NumericStep>& steps, size_t right) {
    if (steps.size() != right + 1) return;
    const NumericStep& operand = steps.back();
    if (step.kind == NumericStep::Modulo && operand.kind == NumericStep::Constant) {
        step.kind = NumericStep::ModuloConstant;
        step.number = operand.number;
        // A divisor whose integer view fits 31 bits: the remainder by a
        // multiplication instead of a division. Its sign does not matter:
        // the remainder takes the dividend's.
        const double divisor = std::fabs(operand.number);
        if (divisor >= 1 && divisor < 2147483648.0) {
            step.kind = NumericStep::ModuloSmall;
            step.count = static_cast<int32_t>(divisor);
            step.magic = remainderMagic(static_cast<uint32_t>(step.count));
        }
        steps.pop_back();
        return;
    }
    if (step.kind == NumericStep::Binary && step.op == Op::BitAnd && operand.kind == NumericStep::Constant) {
        step.kind = NumericStep::BitAndConstant;
        step.number = operand.number;
        step.magic = static_cast<uint64_t>(toInt64(operand.number));
        steps.pop_back();
        return;
    }
    if (!hasOperandForms(step.kind)) return;
    if (operand.kind == NumericStep::Constant) {
        step.kind = static_cast<NumericStep::Kind>(step.kind + 1);
        step.number = operand.number;
    } else if (operand.kind == NumericStep::Cell) {
        step.kind = static_cast<NumericStep::Kind>(step.kind + 2);
        step.cell = operand.cell;
    } else {
        return;
    }
    steps.pop_back();
}

// When the left operand came out as one constant or cell step `left` as
// well, the operator takes it too: a leaf op leaf step, or a LeftCell step
// when only the left one is a leaf. Removing the left step is safe when no
// step after it jumps (the right operand has no && or ||). Out of line, as
// fuseRightOperand: emit recurses once per level of the tree, and their
// locals would widen each of its frames.
[[gnu::noinline]] void fuseLeftOperand(NumericStep& step, std::vector<NumericStep>& steps, size_t left) {
    if (left >= steps.size()) return;
    const NumericStep operand = steps[left];
    if (operand.kind != NumericStep::Cell && operand.kind != NumericStep::Constant) return;
    const bool leftIsLast = steps.size() == left + 1;
    if (leftIsLast && step.kind == NumericStep::ModuloSmall && operand.kind == NumericStep::Cell) {
        step.kind = NumericStep::ModuloSmallCell;
        step.cell = operand.cell;
        steps.pop_back();
        return;
    }
    switch (step.kind) {
#define VELMO_LEFT_FORMS(name, expression)                                                           \
    case NumericStep::name##Constant:                                                                \
        if (!leftIsLast || operand.kind != NumericStep::Cell) return;                                \
        step.kind = NumericStep::name##CellConstant;                                                 \
        step.cell = operand.cell;                                                                    \
        steps.pop_back();                                                                            \
        return;                                                                                      \
    case NumericStep::name##Cell:                                                                    \
        if (!leftIsLast || operand.kind != NumericStep::Constant) return;                            \
        step.kind = NumericStep::name##ConstantCell;                                                 \
        step.number = operand.number;                                                                \
        steps.pop_back();                                                                            \
        return;                                                                                      \
    case NumericStep::name:                                                                          \
        if (operand.kind != NumericStep::Cell) return;                                               \
        for (size_t k = left + 1; k < steps.size(); ++k)                                             \
            if (steps[k].kind == NumericStep::AndJump || steps[k].kind == NumericStep::OrJump) return; \
        step.kind = NumericStep::name##LeftCell;                                                     \
        step.cell = operand.cell;                                                                    \
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(left));                              \
        return;
        VELMO_DOUBLE_OPERATORS(VELMO_LEFT_FORMS)
#undef VELMO_LEFT_FORMS
    default: return;
    }
}

class Translator {
public:
    Translator(const Program& program, NumericCodes& codes) : program_(program), codes_(codes) {}

    // Whether `node` always yields a plain number. Numeric children of a
    // node that is not numeric get code of their own; the caller decides
    // for `node` itself.
    bool visit(Expr* node) {
        if (node == nullptr) return false;
        bool numeric = false;
        switch (node->kind) {
        case Expr::Number: numeric = true; break;
        case Expr::Var: {
            const bool indexNumeric = visit(node->index1.get());
            const bool secondNumeric = visit(node->index2.get());
            numeric = readsPlainNumber(program_, *node, indexNumeric);
            if (!numeric) {
                rootIf(indexNumeric, node->index1.get());
                rootIf(secondNumeric, node->index2.get());
            }
            break;
        }
        case Expr::Unary:
        case Expr::Binary:
        case Expr::Call: {
            bool all = true;
            std::vector<bool> argNumeric;
            for (const ExprPtr& arg : node->args) {
                argNumeric.push_back(visit(arg.get()));
                all = all && argNumeric.back();
            }
            if (node->kind == Expr::Call) {
                numeric = node->op == Op::V || node->op == Op::I || lengthOfString(*node) != nullptr ||
                          (takesNumbersOnly(node->op) && arityFits(node->op, node->args.size()) && all);
            } else {
                numeric = !node->args.empty() && all;
            }
            if (!numeric)
                for (size_t i = 0; i < node->args.size(); ++i) rootIf(argNumeric[i], node->args[i].get());
            break;
        }
        default: break;
        }
        return numeric;
    }

    // Gives `node` its code when it is numeric; returns the code, if any.
    NumericCode* rootIf(bool numeric, Expr* node) {
        // A lone number or variable is read in line without code.
        if (!numeric || node->kind == Expr::Number || (node->kind == Expr::Var && !node->index1)) return nullptr;
        NumericCode& code = codes_.make(node);
        int depth = 0;
        int deepest = 0;
        emit(*node, code.steps, depth, deepest);
        code.steps.push_back({});
        if (deepest > kStackDepth) {
            codes_.drop();
            return nullptr;
        }
        return &code;
    }

    // target[index] = value for an INT or FLOAT array: the index with its
    // range check first, then the value, then the store.
    void elementStore(const Expr& target, const Expr& value) {
        NumericCode* const code = &codes_.make(nullptr);
        int depth = 0;
        int deepest = 0;
        emit(*target.index1, code->steps, depth, deepest);
        NumericStep offset;
        offset.kind = NumericStep::ElementCell;
        offset.node = &target;
        offset.var = &program_.variables[target.var];
        offset.cell = cellOffset(offset.var->firstCell - offset.var->low);
        if (code->steps.size() == 1 && code->steps[0].kind == NumericStep::Cell) {
            offset.kind = NumericStep::CellElementCell;
            offset.indexCell = code->steps[0].cell;
            code->steps.pop_back();
        }
        code->steps.push_back(offset);
        offset.kind = NumericStep::ElementCell;
        emit(value, code->steps, depth, deepest);
        NumericStep store = offset;
        store.kind = offset.var->cls == VarClass::Int && !yieldsWhole(program_, value) ? NumericStep::StoreIntElement
                                                                                 : NumericStep::StoreElement;
        code->steps.push_back(store);
        code->steps.push_back({});
        if (deepest > kStackDepth) {
            codes_.drop();
            return;
        }
        codes_.setElementStore(code);
    }

private:
    // LEN(S) of a STRING scalar S: the variable, whose text's length is a
    // plain number; else null.
    const Variable* lengthOfString(const Expr& node) const {
        if (node.op != Op::Len || node.args.size() != 1) return nullptr;
        const Expr& arg = *node.args[0];
        if (arg.kind != Expr::Var || arg.index1) return nullptr;
        const Variable& var = program_.variables[arg.var];
        return var.cls == VarClass::String && !var.isArray ? &var : nullptr;
    }

    static void grow(int& depth, int& deepest, int by) {
        depth += by;
        if (depth > deepest) deepest = depth;
    }

    void emit(const Expr& node, std::vector<NumericStep>& steps, int& depth, int& deepest) {
        NumericStep step;
        step.node = &node;
        step.op = node.op;
        switch (node.kind) {
        case Expr::Number:
            step.kind = NumericStep::Constant;
            step.number = node.number;
            grow(depth, deepest, 1);
            break;
        case Expr::Var: {
            const Variable& var = program_.variables[node.var];
            step.var = &var;
            if (holdsNumbers(var.cls)) {
                if (var.isArray) {
                    const size_t index = steps.size();
                    emit(*node.index1, steps, depth, deepest);
                    step.kind = NumericStep::Element;
                    step.cell = cellOffset(var.firstCell - var.low);
                    if (steps.size() == index + 1 && steps.back().kind == NumericStep::Cell) {
                        step.kind = NumericStep::CellElement;
                        step.indexCell = steps.back().cell;
                        steps.pop_back();
                    }
                } else {
                    step.kind = NumericStep::Cell;
                    step.cell = cellOffset(var.firstCell);
                    grow(depth, deepest, 1);
                }
            } else if (var.cls == VarClass::EventId) {
                step.kind = NumericStep::Cell;
                step.cell = cellOffset(var.firstCell);
                grow(depth, deepest, 1);
            } else if (var.cls == VarClass::Constant) {
                // A constant never changes: its number is the step's.
                step.kind = NumericStep::Constant;
                step.number = program_.constants[var.firstCell].number;
                grow(depth, deepest, 1);
            } else {
                step.kind = NumericStep::Computed;
                grow(depth, deepest, 1);
            }
            break;
        }
        case Expr::Unary:
            emit(*node.args[0], steps, depth, deepest);
            step.kind = NumericStep::Unary;
            break;
        case Expr::Binary: {
            emit(*node.args[0], steps, depth, deepest);
            if (node.op == Op::And || node.op == Op::Or) {
                // a && b: a, AndJump, b, Truth; the jump lands after Truth.
                const size_t jumpStep = steps.size();
                steps.push_back({});
                steps[jumpStep].kind = node.op == Op::And ? NumericStep::AndJump : NumericStep::OrJump;
                --depth;
                emit(*node.args[1], steps, depth, deepest);
                step.kind = NumericStep::Truth;
                steps.push_back(step);
                steps[jumpStep].jump = static_cast<int32_t>(steps.size());
                return;
            }
            const size_t left = steps.size() - 1;  // the left operand's last step
            const size_t right = steps.size();
            emit(*node.args[1], steps, depth, deepest);
            step.kind = binaryKind(node.op);
            --depth;
            fuseRightOperand(step, steps, right);
            if (right == left + 1) fuseLeftOperand(step, steps, left);
            break;
        }
        default:
            if (node.op == Op::V || node.op == Op::I) {
                step.kind = NumericStep::Probe;
                grow(depth, deepest, 1);
                break;
            }
            if (const Variable* text = lengthOfString(node)) {
                step.kind = NumericStep::Length;
                step.cell = cellOffset(text->firstCell);
                grow(depth, deepest, 1);
                break;
            }
            for (const ExprPtr& arg : node.args) emit(*arg, steps, depth, deepest);
            step.kind = NumericStep::Call;
            step.count = static_cast<int32_t>(node.args.size());
            depth -= step.count;
            grow(depth, deepest, 1);
            break;
        }
        steps.push_back(step);
    }

    const Program& program_;
    NumericCodes& codes_;
};

NumericCode* prepare(Translator& translator, Expr* node) { return translator.rootIf(translator.visit(node), node); }

void prepareAll(Translator& translator, const std::vector<ExprPtr>& nodes) {
    for (const ExprPtr& node : nodes) prepare(translator, node.get());
}

// An assignment of a numeric value to an element of an INT or FLOAT array,
// written name[i] with a numeric index, becomes one numeric code.
void planElementStore(const Program& program, Translator& translator, Instr& s) {
    if (s.kind != Instr::Assign || s.timing != TimingMode::None || !s.expr1 || !s.target->index1 || s.target->isRange) return;
    const Variable& var = program.variables[s.target->var];
    if (!var.isArray || !holdsNumbers(var.cls)) return;
    if (!translator.visit(s.target->index1.get()) || !translator.visit(s.expr1.get())) return;
    translator.elementStore(*s.target, *s.expr1);
}

// An assignment of numeric code to a plain INT or FLOAT scalar stores
// straight from the code (as an instruction).
void planStore(const Program& program, const Instr& s, NumericCode* value) {
    if (s.kind != Instr::Assign || value == nullptr || s.target->index1) return;
    const Variable& var = program.variables[s.target->var];
    if (!isNumberScalar(var)) return;
    value->storeVar = s.target->var;
    value->storeTruncates = var.cls == VarClass::Int && !yieldsWhole(program, *s.expr1);
}

// NEXT of an INT loop variable stepped by a whole number needs no truncation.
void planLoopStep(const Program& program, Instr& s) {
    if (s.kind != Instr::ForNext) return;
    s.stepTruncates = program.variables[s.target->var].cls == VarClass::Int && s.expr2 && !yieldsWhole(program, *s.expr2);
}

}  // namespace

NumericCode& NumericCodes::make(Expr* node) {
    // A subtree visited again (as an element store's index and value are)
    // is made again in its own code.
    for (const auto& [root, code] : roots_) {
        if (root != node || node == nullptr) continue;
        code->steps.clear();
        return *code;
    }
    if (used_ == pool_.size()) pool_.push_back(std::make_unique<NumericCode>());
    NumericCode& code = *pool_[used_++];
    code.steps.clear();
    code.storeVar = -1;
    code.storeTruncates = false;
    if (node != nullptr) roots_.emplace_back(node, &code);
    return code;
}

void NumericCodes::drop() {
    --used_;
    if (!roots_.empty() && roots_.back().second == pool_[used_].get()) roots_.pop_back();
}

void NumericCodes::clear() {
    used_ = 0;
    roots_.clear();
    elementStore_ = nullptr;
}

void NumericCodes::translate(const Program& program, Instr& s) {
    clear();
    Translator translator(program, *this);
    prepare(translator, s.target.get());
    NumericCode* value = prepare(translator, s.expr1.get());
    prepare(translator, s.expr2.get());
    prepare(translator, s.expr3.get());
    prepareAll(translator, s.items);
    planStore(program, s, value);
    planElementStore(program, translator, s);
    planLoopStep(program, s);
}

void NumericCodes::translate(const Program& program, Expr* node) {
    clear();
    Translator translator(program, *this);
    prepare(translator, node);
}

}  // namespace velmo
