// The lexer: the whole script text to one flat token vector, before any
// parsing starts. Words are upper-cased, strings decoded, and every token
// carries the line it was read on.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "frontend/token.h"
#include "velmo/diagnostic.h"

namespace velmo {

// The 72 reserved words: none of them can be declared as a name.
const std::unordered_set<std::string>& keywordTable();
// `word` (upper case) is a reserved word.
bool isKeyword(const std::string& word);

class Lexer {
public:
    // Appends the tokens of `source` to `tokens`, ending with EndOfLine, End.
    // On the first lexical error returns false with it in `error`.
    static bool tokenize(const std::string& source, std::vector<Token>& tokens, Diagnostic& error);

private:
    Lexer(const std::string& source, std::vector<Token>& tokens) : src(source), out(tokens) {}
    bool run(Diagnostic& error);
    bool endsOperand() const;
    void skipToLineEnd();
    void add(TokenKind kind, std::string text, double value = 0);
    void readWord();
    void readAliasText();
    void readCaseLabel();
    bool readString(Diagnostic& error);
    bool readOperator();

    const std::string& src;     // the script text
    std::vector<Token>& out;    // tokens appended so far
    size_t pos = 0;             // read position
    int32_t line = 1;           // current line (counts line feeds)
    bool atLineStart = true;    // nothing but blanks since the last line feed
};

}  // namespace velmo
