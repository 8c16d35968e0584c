/*
 * Tests lines against a pattern that is cut at its stars once, in the constructor, and can then be
 * used for many lines. Each piece builds its own search tables: a border table when it has no ?,
 * bit masks when it has one. matches() checks the two outer pieces in place with at(), then walks
 * the inner ones left to right with find(), each search starting where the previous piece ended.
 */
#include "testbench/report/log_pattern.h"

namespace velmo::testbench {

LogPattern::Piece::Piece(std::string_view piece) : text(piece), wild(piece.find('?') != std::string_view::npos) {
    const size_t m = text.size();
    if (!wild) {
        fallback.assign(m, 0);
        // For abab the table becomes 0, 0, 1, 2: after a mismatch the search goes on with the
        // longest prefix that still fits.
        for (size_t i = 1, k = 0; i < m; ++i) {
            while (k > 0 && text[i] != text[k]) k = fallback[k - 1];
            if (text[i] == text[k]) ++k;
            fallback[i] = k;
        }
        return;
    }
    // Slot 0 is for bytes the piece does not hold: only its ? take them.
    words = (m + 63) / 64;
    size_t slots = 1;
    // There are at most 255 distinct bytes besides ?, so the slot numbers end at 255 and fit a
    // uint8_t.
    for (char c : text)
        if (c != '?' && slot[static_cast<unsigned char>(c)] == 0)
            slot[static_cast<unsigned char>(c)] = static_cast<uint8_t>(slots++);
    masks.assign(slots * words, 0);
    for (size_t j = 0; j < m; ++j) {
        const uint64_t bit = uint64_t{1} << (j % 64);
        if (text[j] != '?') {
            masks[slot[static_cast<unsigned char>(text[j])] * words + j / 64] |= bit;
            continue;
        }
        for (size_t s = 0; s < slots; ++s) masks[s * words + j / 64] |= bit;
    }
}

bool LogPattern::Piece::at(std::string_view line, size_t start) const {
    // `start` must not exceed the line's length, or the subtraction wraps round; matches() keeps
    // to that.
    if (line.size() - start < text.size()) return false;
    for (size_t j = 0; j < text.size(); ++j)
        if (text[j] != '?' && text[j] != line[start + j]) return false;
    return true;
}

size_t LogPattern::Piece::find(std::string_view line, size_t from) const {
    const size_t m = text.size();
    if (m == 0) return from;
    if (from > line.size() || line.size() - from < m) return std::string_view::npos;
    if (!wild) {
        for (size_t i = from, k = 0; i < line.size(); ++i) {
            while (k > 0 && line[i] != text[k]) k = fallback[k - 1];
            if (line[i] == text[k]) ++k;
            if (k == m) return i + 1 - m;
        }
        return std::string_view::npos;
    }
    // Bit j of `state` set: the piece's first j + 1 characters end here.
    std::vector<uint64_t> state(words, 0);
    const uint64_t last = uint64_t{1} << ((m - 1) % 64);
    for (size_t i = from; i < line.size(); ++i) {
        const uint64_t* mask = &masks[slot[static_cast<unsigned char>(line[i])] * words];
        // The 1 carried in lets a match begin at each byte; the top bit of a word passes into the
        // next.
        uint64_t carry = 1;
        for (size_t w = 0; w < words; ++w) {
            const uint64_t next = state[w] >> 63;
            state[w] = (state[w] << 1 | carry) & mask[w];
            carry = next;
        }
        if (state[words - 1] & last) return i + 1 - m;
    }
    return std::string_view::npos;
}

LogPattern::LogPattern(std::string_view pattern) {
    size_t begin = 0;
    for (size_t star; (star = pattern.find('*', begin)) != std::string_view::npos; begin = star + 1) {
        pieces_.emplace_back(pattern.substr(begin, star - begin));
        starred_ = true;
    }
    pieces_.emplace_back(pattern.substr(begin));
}

bool LogPattern::matches(std::string_view line) const {
    const Piece& first = pieces_.front();
    if (!starred_) return line.size() == first.text.size() && first.at(line, 0);
    const Piece& final = pieces_.back();
    // Without this test ab*ba would accept aba, its two ends sharing the b.
    if (line.size() < first.text.size() + final.text.size()) return false;
    const size_t end = line.size() - final.text.size();
    if (!first.at(line, 0) || !final.at(line, end)) return false;
    // With the tail cut off, an inner piece cannot use characters the last piece has taken.
    const std::string_view between = line.substr(0, end);
    size_t from = first.text.size();
    for (size_t i = 1; i + 1 < pieces_.size(); ++i) {
        const size_t found = pieces_[i].find(between, from);
        if (found == std::string_view::npos) return false;
        from = found + pieces_[i].text.size();
    }
    return true;
}

}  // namespace velmo::testbench
