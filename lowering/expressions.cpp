#include "lowering/expressions.h"

#include <vector>

namespace velmo {

namespace {

// The largest numeric subtrees of `node` (the node itself, or below it).
void lowerSubtrees(Program& program, Lowering& lowering, Expr* node) {
    if (node == nullptr) return;
    if (!node->numericCode) {
        lowerSubtrees(program, lowering, node->index1.get());
        lowerSubtrees(program, lowering, node->index2.get());
        for (const ExprPtr& arg : node->args) lowerSubtrees(program, lowering, arg.get());
        return;
    }
    std::vector<Instruction>& code = program.instructions;
    const size_t start = code.size();
    // Jumps within are counted from the Leave, the statement these
    // instructions are numbered by.
    lowering.beginStatement(static_cast<size_t>(program.statementStart[program.code.size()]));
    bool jumpsWithin = false;
    const LoweredValue value = lowering.lower(*node->numericCode, code, jumpsWithin, true);
    Instruction result;
    result.kind = Instruction::Return;
    result.left = value.cell;
    code.push_back(result);
    for (size_t i = start; i < code.size(); ++i) {
        code[i].instr = static_cast<int32_t>(program.code.size());
        code[i].first = 0;
    }
    node->segment = static_cast<int32_t>(start);
}

void lowerAll(Program& program, Lowering& lowering, const std::vector<ExprPtr>& nodes) {
    for (const ExprPtr& node : nodes) lowerSubtrees(program, lowering, node.get());
}

// Whether the instructions of statement k walk its trees.
bool walksTrees(const Program& program, size_t k) {
    for (int32_t i = program.statementStart[k]; i < program.statementStart[k + 1]; ++i)
        if (walksTree(program.instructions[i].kind)) return true;
    return false;
}

}  // namespace

void lowerExpressions(Program& program, Lowering& lowering) {
    for (size_t k = 0; k < program.code.size(); ++k) {
        if (!walksTrees(program, k)) continue;
        Instr& s = program.code[k];
        lowerSubtrees(program, lowering, s.target.get());
        lowerSubtrees(program, lowering, s.expr1.get());
        lowerSubtrees(program, lowering, s.expr2.get());
        lowerSubtrees(program, lowering, s.expr3.get());
        lowerAll(program, lowering, s.items);
    }
    lowerAll(program, lowering, program.dataItems);
    lowerAll(program, lowering, program.defaults);
}

}  // namespace velmo
