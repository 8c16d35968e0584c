#include "interpreter/statement_hits.h"

#include <cstddef>

#include "program/instruction.h"

namespace velmo {

std::vector<uint64_t> statementHits(const Program& program, const Runtime::InstructionCoverage& counts) {
    const std::vector<Instruction>& code = program.instructions;
    std::vector<uint64_t> hits(program.code.size(), 0);
    if (counts.entered.size() != code.size() || counts.left.size() != code.size()) return hits;
    // A block, entered at an instruction, runs on to its end unless the
    // run left it: each code statement ran as often as its block was
    // entered at it or before it, less the times the run left after an
    // instruction before it.
    std::vector<uint64_t> ran(code.size(), 0);
    uint64_t running = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        running += counts.entered[i];
        ran[i] = running;
        running -= counts.left[i] < running ? counts.left[i] : running;
        if (endsStraightLine(code[i].kind)) running = 0;
    }
    // A statement ran as often as its first instruction; a jump fused
    // with the test it goes to runs that test as well.
    const auto size = static_cast<int32_t>(program.code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        const Instruction& q = code[i];
        if (q.first && q.instr >= 0 && q.instr < size) hits[static_cast<size_t>(q.instr)] += ran[i];
        if (q.fusedJump) {
            // `via` is in bytes, as the loop jumps.
            const auto test = static_cast<ptrdiff_t>(i) + q.via / static_cast<ptrdiff_t>(sizeof(Instruction));
            if (test >= 0 && test < static_cast<ptrdiff_t>(code.size())) {
                const int32_t instr = code[static_cast<size_t>(test)].instr;
                if (instr >= 0 && instr < size) hits[static_cast<size_t>(instr)] += ran[i];
            }
        }
    }
    return hits;
}

}  // namespace velmo
