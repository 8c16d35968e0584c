// The statement dispatcher, blocks and lines, assignments and targets.
#include "frontend/compiler.h"

namespace velmo {

bool Compiler::parseStatement() { return error("not built yet"); }
bool Compiler::parseBlock(const Terminators&) { return error("not built yet"); }
bool Compiler::parseLine(const Terminators&) { return error("not built yet"); }
bool Compiler::atTerminator(const Terminators&) const { return false; }
bool Compiler::closeBlock(const char*, const char*) { return error("not built yet"); }
bool Compiler::parseAssignment() { return error("not built yet"); }
ExprPtr Compiler::parseTarget() { error("not built yet"); return nullptr; }

int32_t Compiler::emit(int32_t kind, int32_t line) {
    Instr instr;
    instr.kind = kind;
    instr.line = line;
    rt.code.push_back(std::move(instr));
    return statementCount() - 1;
}

void Compiler::patch(const std::vector<int32_t>& list, int32_t target) {
    for (int32_t at : list) rt.code[at].jumpTo = target;
}

}  // namespace velmo
