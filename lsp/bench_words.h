// A bench line as the editor features read it: its words up to the `;`
// comment, each with its place, and what its first words say about it.
#pragma once

#include <string>
#include <vector>

namespace velmo::lsp {

struct Word {
    std::string text;
    size_t start = 0;  // byte offset in the line
};

// The words of a bench line up to its `;` comment, split at blanks; a
// quoted text is one word.
std::vector<Word> wordsOf(const std::string& line);

std::string lower(std::string s);

// The word under a byte offset of the line, and its index; -1 for none.
int wordIndexAt(const std::vector<Word>& words, size_t offset);

// An X line: a part.
bool isPartLine(const std::vector<Word>& words);

// The script word of an X line: the second word, unless it connects a pin
// or starts the properties.
const Word* scriptWord(const std::vector<Word>& words);

// A net's own name: `q` for `q[3]` or `q[7:4]`.
std::string netBase(const std::string& net);

}  // namespace velmo::lsp
