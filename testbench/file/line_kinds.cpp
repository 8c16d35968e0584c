/*
 * Builds the table of line kinds from the header's macro, in its order, and finds a line's kind by
 * scanning it.
 */
#include "testbench/file/line_kinds.h"

#include <cctype>

namespace velmo::testbench {

namespace {

#define VELMO_LINE_KIND_ENTRY(unit) &unit,
const LineKind* const kLineKinds[] = {VELMO_BENCH_LINE_KINDS(VELMO_LINE_KIND_ENTRY)};
#undef VELMO_LINE_KIND_ENTRY

// Only `written` is lowered, so `word` must already be in lower case.
bool sameWord(std::string_view written, std::string_view word) {
    if (written.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(written[i])) != word[i]) return false;
    return true;
}

}  // namespace

std::span<const LineKind* const> lineKinds() { return kLineKinds; }

const LineKind* lineKindOf(std::string_view head) {
    if (head.empty()) return nullptr;
    const bool command = head[0] == '.';
    // R12 is matched by its first letter alone, against elements; .clock must match a command's
    // whole word.
    for (const LineKind* kind : kLineKinds)
        if (kind->isElement() != command && sameWord(command ? head : head.substr(0, 1), kind->word)) return kind;
    return nullptr;
}

}  // namespace velmo::testbench
