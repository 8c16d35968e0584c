/*
 * Cuts a bench line into words that keep their byte offsets, so that a cursor can be matched to a
 * word and the line's kind read from its first words.
 */
#include "lsp/bench_words.h"

#include <cctype>

namespace velmo::lsp {

std::vector<Word> wordsOf(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ';') break;
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const size_t start = i;
        // A quoted word keeps its quotes and may hold blanks or `;`. Without a closing quote it
        // runs to the end of the line.
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') ++i;
            if (i < line.size()) ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';') ++i;
        }
        words.push_back({line.substr(start, i - start), start});
    }
    return words;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int wordIndexAt(const std::vector<Word>& words, size_t offset) {
    // The offset just past a word still counts as in it, so a cursor after `R1` finds it; of two
    // touching words the first wins.
    for (size_t i = 0; i < words.size(); ++i)
        if (offset >= words[i].start && offset <= words[i].start + words[i].text.size()) return static_cast<int>(i);
    return -1;
}

bool isPartLine(const std::vector<Word>& words) {
    return !words.empty() && (words[0].text[0] == 'X' || words[0].text[0] == 'x');
}

// The pointer leads into the given vector and is valid as long as that is.
const Word* scriptWord(const std::vector<Word>& words) {
    if (!isPartLine(words) || words.size() < 2) return nullptr;
    const Word& w = words[1];
    if (w.text.find('=') != std::string::npos || lower(w.text) == "params:") return nullptr;
    return &w;
}

std::string netBase(const std::string& net) { return net.substr(0, net.find('[')); }

}  // namespace velmo::lsp
