#include "interpreter/statement_hits.h"

#include <cstddef>

#include "interpreter/quick_kinds.h"
#include "interpreter/quick_statements.h"

namespace velmo {

std::vector<uint64_t> statementHits(const Program& program, const Runtime::QuickCoverage& counts) {
    const std::vector<QuickStatement>& quick = program.quick;
    std::vector<uint64_t> hits(program.code.size(), 0);
    if (counts.entered.size() != quick.size() || counts.left.size() != quick.size()) return hits;
    // A block, entered at a quick statement, runs on to its end unless the
    // run left it: each quick statement ran as often as its block was
    // entered at it or before it, less the times the run left after a
    // quick statement before it.
    std::vector<uint64_t> ran(quick.size(), 0);
    uint64_t running = 0;
    for (size_t i = 0; i < quick.size(); ++i) {
        running += counts.entered[i];
        ran[i] = running;
        running -= counts.left[i] < running ? counts.left[i] : running;
        if (endsBlock(quick[i].kind)) running = 0;
    }
    // A statement ran as often as its first quick statement; a jump fused
    // with the test it goes to runs that test as well.
    const auto size = static_cast<int32_t>(program.code.size());
    for (size_t i = 0; i < quick.size(); ++i) {
        const QuickStatement& q = quick[i];
        if (q.first && q.instr >= 0 && q.instr < size) hits[static_cast<size_t>(q.instr)] += ran[i];
        if (q.fusedJump) {
            // `via` is in bytes, as the loop jumps.
            const auto test = static_cast<ptrdiff_t>(i) + q.via / static_cast<ptrdiff_t>(sizeof(QuickStatement));
            if (test >= 0 && test < static_cast<ptrdiff_t>(quick.size())) {
                const int32_t instr = quick[static_cast<size_t>(test)].instr;
                if (instr >= 0 && instr < size) hits[static_cast<size_t>(instr)] += ran[i];
            }
        }
    }
    return hits;
}

}  // namespace velmo
