// Compiles a script and renders the statement list one record per line, so
// that tests can state the compiled layout of a script as readable text:
//   0 JumpIfFalse A ->2
//   1 Assign B = 1
// Expressions are written as exprText renders them; jump targets are indices.
#pragma once

#include <string>

#include "program/program.h"
#include "tests/frontend/expr_text.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo::testing_support {

// A constant id wins over the expression: constId 5 prints as #5 whatever expr1 holds. A record
// with neither prints "any".
inline std::string idText(const Program& rt, const Instr& in) {
    return in.hasConstId ? '#' + std::to_string(in.constId) : in.expr1 ? exprText(rt, in.expr1.get()) : "any";
}

inline std::string recordText(const Program& rt, const Instr& in) {
    const auto x = [&](const ExprPtr& e) { return exprText(rt, e.get()); };
    const std::string to = " ->" + std::to_string(in.jumpTo);
    const std::string kind = Instr::kindName(in.kind);
    const bool relative = in.timing == TimingMode::Relative;
    switch (in.kind) {
        case Instr::Assign: {
            std::string s = kind + " " + x(in.target) + " = " + x(in.expr1);
            if (in.timing != TimingMode::None) s += (relative ? " AFTER " : " AT ") + x(in.expr2);
            if (in.expr3) s += ", " + x(in.expr3);
            return s;
        }
        case Instr::Jump: return kind + to;
        case Instr::JumpIfFalse: return kind + " " + x(in.expr1) + to;
        case Instr::OnEvent: return kind + " " + idText(rt, in) + to;
        case Instr::ForNext:
            return kind + " " + x(in.target) + " TO " + x(in.expr1) + (in.expr2 ? " STEP " + x(in.expr2) : "") + to;
        case Instr::Callback:
        case Instr::Timer: {
            // There is no untimed form here as there is for Assign, so any timing other than
            // Relative prints as AT.
            std::string s = kind + " " + idText(rt, in) + (relative ? " AFTER " : " AT ") + x(in.expr2);
            if (in.expr3) s += " EVERY " + x(in.expr3);
            return s;
        }
        case Instr::Print:
        case Instr::Send:
        case Instr::Read: {
            std::string s = kind;
            for (size_t i = 0; i < in.items.size(); ++i) {
                s += ' ' + x(in.items[i]);
                // The separator list may be shorter than the items, and a zero entry adds nothing
                // to the text.
                if (i < in.separators.size() && in.separators[i]) s += in.separators[i];
            }
            return s;
        }
        case Instr::End:
        case Instr::Restore: return kind;
        case Instr::Wait:
        case Instr::Seed:
        case Instr::Abort: return kind + " " + x(in.expr1);
        case Instr::Sleep: return kind + " " + x(in.expr1) + (relative ? " FOR " : " UNTIL ") + x(in.expr2);
        case Instr::Switch:
        case Instr::MapOn: {
            std::string s = kind + " " + (in.kind == Instr::Switch ? x(in.expr1) : in.propertyName);
            for (size_t i = 0; i < in.caseTargets.size(); ++i) {
                // Switch labels come from items and MapOn labels from caseTexts. Whichever is used
                // must have an entry for each case target, since one index walks both.
                const std::string label = in.kind == Instr::Switch ? x(in.items[i]) : "'" + in.caseTexts[i] + "'";
                s += " " + label + ":" + std::to_string(in.caseTargets[i]);
            }
            // Zero is a valid record index, so only a negative target means there is no default.
            // The jump printed last is where control goes when nothing matches and no default
            // exists.
            if (in.defaultTarget >= 0) s += " default:" + std::to_string(in.defaultTarget);
            return s + to;
        }
    }
    return "?";
}

inline std::string listing(const Program& rt) {
    std::string out;
    // The printed number is the position in code, the same numbering the jump targets use. A
    // target equal to the record count, such as ->2 in a listing of records 0 and 1, means the end
    // of the script.
    for (size_t i = 0; i < rt.code.size(); ++i) out += std::to_string(i) + " " + recordText(rt, rt.code[i]) + "\n";
    return out;
}

// The listing of a script that must compile, or "error: <message>".
inline std::string compileListing(const std::string& script) {
    Engine engine;
    std::string message;
    if (!engine.compile(script, message)) return "error: " + message;
    // The listing is returned as its own string, so it outlives the local engine whose program it
    // was read from.
    return listing(programOf(engine));
}

// The compile message of a script, empty when it compiles.
inline std::string compileMessage(const std::string& script) {
    Engine engine;
    std::string message;
    return engine.compile(script, message) ? "" : message;
}

}  // namespace velmo::testing_support
