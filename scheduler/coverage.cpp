// Coverage: a part's statement counts as lines and handlers.
#include <algorithm>
#include <map>

#include "interpreter/runtime.h"
#include "interpreter/statement_hits.h"
#include "scheduler/part_state.h"
#include "velmo/engine.h"

namespace velmo {

void Engine::countCoverage() {
    const size_t instructions = part_->rt.program.instructions.size();
    part_->rt.coverage.entered.assign(instructions, 0);
    part_->rt.coverage.left.assign(instructions, 0);
}

ScriptCoverage Engine::coverage() const {
    const Program& program = part_->rt.program;
    ScriptCoverage result;
    if (part_->rt.coverage.entered.empty()) return result;
    const std::vector<uint64_t> hits = statementHits(program, part_->rt.coverage);
    // A line ran as often as the statement on it that ran most: the first
    // of `A = 1 : B = 2` and the test of a one-line IF run every time the
    // line is reached, the rest at most as often. The jump a line ends
    // with counts only on a line of jumps alone (GOTO, ELSE): an ELIF's
    // line ran as often as its test, not as often as the branch above it
    // jumped past it.
    struct Count {
        uint64_t statements = 0, jumps = 0;
        bool onlyJumps = true;
    };
    // The jump that ends a branch of an IF sits on the next ELSE's line,
    // and the test above jumps just past it: it is the branch's, not the
    // ELSE's, so an ELSE line, like an ENDIF, has no statement of its own.
    std::vector<bool> endsBranch(program.code.size() + 1, false);
    for (size_t j = 0; j < program.code.size(); ++j) {
        const Instr& test = program.code[j];
        if (test.kind == Instr::Kind::JumpIfFalse && test.jumpTo > static_cast<int32_t>(j) + 1 &&
            test.jumpTo <= static_cast<int32_t>(program.code.size()) &&
            program.code[test.jumpTo - 1].kind == Instr::Kind::Jump)
            endsBranch[test.jumpTo - 1] = true;
    }
    std::map<int32_t, Count> lines;
    for (size_t k = 0; k < program.code.size(); ++k) {
        if (endsBranch[k]) continue;
        Count& line = lines[program.code[k].line];
        if (program.code[k].kind == Instr::Kind::Jump) {
            line.jumps = std::max(line.jumps, hits[k]);
        } else {
            line.statements = std::max(line.statements, hits[k]);
            line.onlyJumps = false;
        }
    }
    for (const auto& [line, count] : lines) result.lines.push_back({line, count.onlyJumps ? count.jumps : count.statements});
    // A handler is entered where its head falls through into its body: the
    // body's first statement, less the times a jump of the body's own
    // (a loop's back edge) came to it.
    for (size_t k = 0; k + 1 < program.code.size(); ++k) {
        const Instr& head = program.code[k];
        if (head.kind != Instr::Kind::OnEvent) continue;
        const auto body = static_cast<int32_t>(k + 1);
        uint64_t entries = head.jumpTo == body ? 0 : hits[k + 1];
        for (size_t j = k + 1; j < program.code.size() && entries > 0; ++j) {
            const Instr& s = program.code[j];
            if (s.jumpTo != body) continue;
            if (s.kind == Instr::Kind::Jump) entries -= std::min(entries, hits[j]);
        }
        result.handlers.push_back({head.line, entries, {}});
    }
    return result;
}

}  // namespace velmo
