#include "interpreter/numeric_eval.h"

#include <memory>
#include <string>

#include "interpreter/builtins.h"
#include "interpreter/interpreter.h"
#include "interpreter/numeric_code.h"
#include "interpreter/operators.h"
#include "interpreter/rounding.h"
#include "interpreter/system_values.h"
#include "program/numeric.h"

namespace velmo {

namespace {

// Deeper subtrees keep the tree walk: the stack is a fixed array so that a
// run allocates nothing.
constexpr int kStackDepth = 32;

bool isPlain(const Value& v) { return !v.isString && v.prevLevel == -2 && !v.isEdge && v.strength == -1; }

// Which variable reads always give a plain number. Bool cells may carry a
// pin's previous level and pins always do, so both take the general way.
bool readsPlainNumber(const Runtime& rt, const Expr& node, bool indexNumeric) {
    const Variable& var = rt.variables[node.var];
    switch (var.cls) {
    case VarClass::Int:
    case VarClass::Float:
        if (!var.isArray) return !node.index1;
        return node.index1 && !node.isRange && !node.isCount && indexNumeric;
    case VarClass::Constant: return isPlain(var.cells[0]);  // constants never change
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

NumericStep::Kind binaryKind(int32_t op) {
    switch (op) {
    case Op::Add: return NumericStep::Add;
    case Op::Sub: return NumericStep::Sub;
    case Op::Mul: return NumericStep::Mul;
    case Op::Div: return NumericStep::Div;
    case Op::Lt: return NumericStep::Less;
    case Op::Le: return NumericStep::LessEqual;
    case Op::Gt: return NumericStep::Greater;
    case Op::Ge: return NumericStep::GreaterEqual;
    case Op::Eq: return NumericStep::Equal;
    case Op::Ne: return NumericStep::NotEqual;
    default: return NumericStep::Binary;
    }
}

class Translator {
public:
    explicit Translator(Runtime& rt) : rt_(rt) {}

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
            numeric = readsPlainNumber(rt_, *node, indexNumeric);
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
                numeric = node->op == Op::V || node->op == Op::I ||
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

    // Gives `node` its code when it is numeric.
    void rootIf(bool numeric, Expr* node) {
        // A lone number or variable is read in line without code.
        if (!numeric || node->kind == Expr::Number || (node->kind == Expr::Var && !node->index1)) return;
        auto code = std::make_shared<NumericCode>();
        int depth = 0;
        int deepest = 0;
        emit(*node, code->steps, depth, deepest);
        code->steps.push_back({});
        if (deepest <= kStackDepth) node->numericCode = std::move(code);
    }

private:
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
            const Variable& var = rt_.variables[node.var];
            step.var = &var;
            if (var.cls == VarClass::Int || var.cls == VarClass::Float) {
                if (var.isArray) {
                    emit(*node.index1, steps, depth, deepest);
                    step.kind = NumericStep::Element;
                } else {
                    step.kind = NumericStep::Cell;
                    step.cell = &var.cells[0].number;
                    grow(depth, deepest, 1);
                }
            } else if (var.cls == VarClass::Constant || var.cls == VarClass::EventId) {
                step.kind = NumericStep::Cell;
                step.cell = &var.cells[0].number;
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
        case Expr::Binary:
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
            emit(*node.args[1], steps, depth, deepest);
            step.kind = binaryKind(node.op);
            --depth;
            break;
        default:
            if (node.op == Op::V || node.op == Op::I) {
                step.kind = NumericStep::Probe;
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

    Runtime& rt_;
};

void prepare(Translator& translator, Expr* node) { translator.rootIf(translator.visit(node), node); }

void prepareAll(Translator& translator, const std::vector<ExprPtr>& nodes) {
    for (const ExprPtr& node : nodes) prepare(translator, node.get());
}

bool indexError(Runtime& rt, const NumericStep& step, int32_t i) {
    const Variable& var = *step.var;
    return reportError(rt, step.node->index1->line, "index " + std::to_string(i) + " outside " + var.name + "[" +
                                                        std::to_string(var.low) + ".." + std::to_string(var.high) + "]");
}

}  // namespace

void prepareNumericCode(Runtime& rt) {
    Translator translator(rt);
    for (Instr& s : rt.code) {
        prepare(translator, s.target.get());
        prepare(translator, s.expr1.get());
        prepare(translator, s.expr2.get());
        prepare(translator, s.expr3.get());
        prepareAll(translator, s.items);
    }
    prepareAll(translator, rt.dataItems);
    prepareAll(translator, rt.defaults);
    rt.numericCodeReady = true;
}

NumberResult evaluateNumber(Runtime& rt, const Expr& node) {
    constexpr NumberResult failed{0, false};
    double stack[kStackDepth + 1];
    double* top = stack - 1;  // the topmost value
    const NumericStep* steps = node.numericCode->steps.data();
    for (const NumericStep* step = steps;; ++step) {
        switch (step->kind) {
        case NumericStep::Constant: *++top = step->number; break;
        case NumericStep::Cell: *++top = *step->cell; break;
        case NumericStep::Element: {
            const Variable& var = *step->var;
            const int32_t i = nearestIndex(*top);
            if (i < var.low || i > var.high) {
                indexError(rt, *step, i);
                return failed;
            }
            *top = var.cells[i - var.low].number;
            break;
        }
        case NumericStep::Computed: *++top = computedValue(rt, *step->var); break;
        case NumericStep::Probe: *++top = analogueProbe(rt, *step->node); break;
        case NumericStep::Call: {
            top -= step->count - 1;
            const double x = step->count > 0 ? top[0] : 0;
            const double y = step->count > 1 ? top[1] : 0;
            const double z = step->count > 2 ? top[2] : 0;
            *top = numericFunction(step->op, x, y, z);
            break;
        }
        case NumericStep::Unary: {
            const double x = *top;
            *top = step->op == Op::Negate ? -x : step->op == Op::Not ? (x == 0 ? 1 : 0) : static_cast<double>(~toInt64(x));
            break;
        }
        case NumericStep::Add: --top; top[0] += top[1]; break;
        case NumericStep::Sub: --top; top[0] -= top[1]; break;
        case NumericStep::Mul: --top; top[0] *= top[1]; break;
        case NumericStep::Div:
            --top;
            if (top[1] == 0) {
                reportError(rt, step->node->line, "division by zero");
                return failed;
            }
            top[0] /= top[1];
            break;
        case NumericStep::Less: --top; top[0] = top[0] < top[1]; break;
        case NumericStep::LessEqual: --top; top[0] = top[0] <= top[1]; break;
        case NumericStep::Greater: --top; top[0] = top[0] > top[1]; break;
        case NumericStep::GreaterEqual: --top; top[0] = top[0] >= top[1]; break;
        case NumericStep::Equal: --top; top[0] = top[0] == top[1]; break;
        case NumericStep::NotEqual: --top; top[0] = top[0] != top[1]; break;
        case NumericStep::Binary:
            --top;
            if (applyIntegerView(step->op, top[0], top[1], top[0]) == OperatorOutcome::DivisionByZero) {
                reportError(rt, step->node->line, "division by zero");
                return failed;
            }
            break;
        case NumericStep::AndJump:
            if (*top == 0) {
                step = steps + step->jump - 1;
            } else {
                --top;
            }
            break;
        case NumericStep::OrJump:
            if (*top != 0) {
                *top = 1;
                step = steps + step->jump - 1;
            } else {
                --top;
            }
            break;
        case NumericStep::Truth: *top = *top != 0 ? 1 : 0; break;
        case NumericStep::Return: return {*top, true};
        }
    }
}

}  // namespace velmo
