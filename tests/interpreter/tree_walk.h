// A compiled program without its fast forms: no instructions for numeric
// subtrees, and for each statement but appends only the one instruction
// that runs it by the function of its kind, so every statement and
// expression takes the plain tree walk. Tests compare the two ways of
// running the same script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/compile.h"
#include "lowering/lowering.h"
#include "program/program.h"

namespace velmo::testing {

inline void forgetSegments(Expr* node) {
    if (node == nullptr) return;
    node->segment = -1;
    forgetSegments(node->index1.get());
    forgetSegments(node->index2.get());
    for (ExprPtr& arg : node->args) forgetSegments(arg.get());
}

// `text` compiled as Engine::compile compiles it, its fast forms then taken
// away again. A program of its own, never the one parts with the same text
// share.
inline std::shared_ptr<const Program> treeWalkProgram(const std::string& text) {
    auto program = std::make_shared<Program>();
    EXPECT_TRUE(compileScript(text, *program)) << text;
    lowerStatements(*program);
    for (Instr& s : program->code) {
        forgetSegments(s.target.get());
        forgetSegments(s.expr1.get());
        forgetSegments(s.expr2.get());
        forgetSegments(s.expr3.get());
        for (ExprPtr& item : s.items) forgetSegments(item.get());
    }
    for (ExprPtr& item : program->dataItems) forgetSegments(item.get());
    for (ExprPtr& item : program->defaults) forgetSegments(item.get());
    // A jump has nothing to evaluate: the loop only ever runs it quickly
    // (a SWITCH on a written number, which is a jump too, walks the tree).
    // S = S + X appends in place and costs the characters appended, where
    // the tree walk would copy S and charge the copy: that form is what
    // the statement does, not a quicker way of doing it, and it stays.
    // S = S + CHR(X) is that form with CHR evaluated by the tree walk.
    const size_t size = program->code.size();
    std::vector<StatementCode> kept(size, StatementCode(1));
    for (size_t k = 0; k < size; ++k) {
        // The last of a statement's instructions is the one that does it.
        const Instruction& q = program->instructions[program->statementStart[k + 1] - 1];
        Instruction& plain = kept[k][0];
        if (q.kind == Instruction::AppendText) {
            plain = q;
        } else if (q.kind == Instruction::AppendChar) {
            plain = q;
            plain.kind = Instruction::AppendText;
            plain.expr = program->code[k].expr1->args[1].get();
        } else {
            plain = statementInstruction(program->code[k]);
        }
    }
    layOutInstructions(*program, std::move(kept));
    return program;
}

// The instructions of `program`, one a line: where each is, its opcode and
// the line of its statement (the Leave's and those after it: line 0).
inline std::string listing(const Program& program) {
    std::string out;
    for (size_t i = 0; i < program.instructions.size(); ++i) {
        const Instruction& q = program.instructions[i];
        const int32_t line = q.instr < static_cast<int32_t>(program.code.size()) ? program.code[q.instr].line : 0;
        out += std::to_string(i) + ' ' + opcodeName(q.kind) + " line " + std::to_string(line) + '\n';
    }
    return out;
}

}  // namespace velmo::testing
