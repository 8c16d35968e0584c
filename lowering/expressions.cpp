/*
 * Compiles numeric subtrees into runs of instructions that each end in a Return, and records in
 * each node where its run starts. The runs first gather in a separate list, as their final
 * position is known only once the Leave is there. placeSegments then appends them and must run
 * once, after closeStatements and before linkInstructions.
 */
#include "lowering/expressions.h"

#include <algorithm>

namespace velmo {

void lowerSubtrees(Lowering& lowering, const NumericCodes& codes, Segments& segments,
                   const std::vector<const Expr*>& computed) {
    for (const auto& [node, code] : codes.roots()) {
        if (std::find(computed.begin(), computed.end(), node) != computed.end()) continue;
        const size_t start = segments.code.size();
        // Jumps within count from the start of the segments.
        lowering.beginStatement(0);
        bool jumpsWithin = false;
        const LoweredValue value = lowering.lower(*code, segments.code, jumpsWithin, true);
        Instruction result;
        result.kind = Instruction::Return;
        result.left = value.cell;
        segments.code.push_back(result);
        node->segment = static_cast<int32_t>(start);
        segments.nodes.push_back(node);
    }
}

void placeSegments(Program& program, const Segments& segments) {
    std::vector<Instruction>& code = program.instructions;
    const auto base = static_cast<int32_t>(code.size());
    const auto leave = static_cast<int32_t>(program.code.size());
    code.reserve(code.size() + segments.code.size());
    for (Instruction q : segments.code) {
        // Numbered by the Leave's statement, whose start the layout counts
        // jumps within from.
        q.instr = leave;
        q.first = 0;
        // linkInstructions will add the Leave's start again. With the Leave at 99 and base 100, a
        // jump to 5 becomes 6 here and 105 there, which is base + 5.
        if (q.localJump) q.jumpTo += base - program.statementStart[leave];
        code.push_back(q);
    }
    for (Expr* node : segments.nodes) node->segment += base;
}

}  // namespace velmo
