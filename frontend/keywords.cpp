#include "frontend/keywords.h"

#include <array>

namespace velmo {

namespace {

constexpr size_t kLongestKeyword = [] {
    size_t longest = 0;
    for (std::string_view w : kKeywordText) longest = w.size() > longest ? w.size() : longest;
    return longest;
}();

// slotOf reads the first two letters.
static_assert([] {
    for (size_t k = 1; k <= kKeywordCount; ++k)
        if (kKeywordText[k].size() < 2) return false;
    return true;
}());

// Every word the lexer reads is looked up, so the table is an open-addressed
// hash built at compile time. The multipliers only spread the reserved words
// (all but two land in their first slot); any others would work as well.
constexpr size_t kSlots = 256;

constexpr size_t slotOf(std::string_view w) {
    const auto c = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(w[i])); };
    return (c(0) * 15 + c(1) * 28 + c(w.size() - 1) * 30 + w.size() * 5) % kSlots;
}

constexpr std::array<Keyword, kSlots> kSlotTable = [] {
    std::array<Keyword, kSlots> slots{};
    for (size_t k = 1; k <= kKeywordCount; ++k) {
        size_t s = slotOf(kKeywordText[k]);
        while (slots[s] != Keyword::None) s = (s + 1) % kSlots;
        slots[s] = static_cast<Keyword>(k);
    }
    return slots;
}();

}  // namespace

Keyword keywordOf(std::string_view word) {
    if (word.size() < 2 || word.size() > kLongestKeyword) return Keyword::None;
    for (size_t s = slotOf(word);; s = (s + 1) % kSlots) {
        const Keyword k = kSlotTable[s];
        if (k == Keyword::None) return k;
        // Compared in line: the words are short, and a call to memcmp
        // costs more than the loop.
        const std::string_view text = keywordText(k);
        if (text.size() != word.size()) continue;
        size_t i = 0;
        while (i < word.size() && text[i] == word[i]) ++i;
        if (i == word.size()) return k;
    }
}

}  // namespace velmo
