/*
 * Finds the candidate closest to a mistyped word by counting edits. nearestName sets a limit from
 * the word's length, skips candidates whose length alone rules them out and runs editDistance on
 * the rest; didYouMean turns its answer into the end of a message, or into nothing when there is
 * none.
 */
#include "testbench/file/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace velmo::testbench {

namespace {

// Names longer than this are no slips; the bound keeps the comparison
// cheap however long the names a bench holds.
constexpr size_t kLongestSlip = 64;

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits (insert, delete, change, swap of two neighbours) from a to b.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> before(b.size() + 1), row(b.size() + 1), next(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (same ? 0 : 1)});
            // A swap of neighbours costs one edit, counted from the row two back: .tarn to .tran
            // is 1, not 2.
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                next[j] = std::min(next[j], before[j - 2] + 1);
        }
        // The rows rotate: before takes row i-1, row takes row i, and next gets a spent row to
        // overwrite.
        before.swap(row);
        row.swap(next);
    }
    return row[b.size()];
}

}  // namespace

std::string nearestName(const std::string& word, const std::vector<std::string>& candidates) {
    if (word.empty() || word.size() > kLongestSlip) return {};
    const size_t allowed = word.size() <= 4 ? 1 : word.size() <= 8 ? 2 : 3;
    std::string best;
    size_t bestDistance = allowed + 1;
    for (const std::string& c : candidates) {
        if (c.size() > word.size() + allowed || c.size() + allowed < word.size()) continue;
        const size_t d = editDistance(word, c);
        // The strict test keeps the first of equally near candidates. The second test matters for
        // a one-letter word, which may match only a candidate equal to it but for case.
        if (d < bestDistance && d < word.size()) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string near = nearestName(word, candidates);
    return near.empty() ? std::string() : "; did you mean " + near + "?";
}

}  // namespace velmo::testbench
