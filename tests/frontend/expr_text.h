// Test helpers: compile a script through the engine and render expression
// trees as text, e.g. "(+ 1 (* 2 3))", so tables of shapes stay readable.
#pragma once

#include <string>

#include "program/program.h"
#include "program/value.h"
#include "velmo/engine.h"

namespace velmo::testing_support {

inline std::string exprText(const Program& rt, const Expr* e) {
    if (!e) return "<none>";
    switch (e->kind) {
        case Expr::Number: return formatNumber(e->number);
        case Expr::Text: return "\"" + e->text + "\"";
        case Expr::Var: {
            std::string s = rt.variables[e->var].name;
            if (e->index1) {
                s += '[' + exprText(rt, e->index1.get());
                if (e->index2) s += (e->isRange ? ".." : ",") + exprText(rt, e->index2.get());
                s += "]";
            }
            return s;
        }
        default: {
            std::string s = "(" + e->text;
            for (const auto& arg : e->args) s += ' ' + exprText(rt, arg.get());
            return s + ")";
        }
    }
}

// The value expression of the script's last assignment.
inline const Expr* lastAssignedValue(const Program& rt) {
    for (auto it = rt.code.rbegin(); it != rt.code.rend(); ++it)
        if (it->kind == Instr::Assign) return it->expr1.get();
    return nullptr;
}

}  // namespace velmo::testing_support
