// The lexer: script text to flat tokens, the whole script at once or a few
// lines at a time (frontend/token_stream.h). Words are upper-cased, strings
// decoded, and every token carries the line it was read on.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frontend/token.h"
#include "velmo/diagnostic.h"

namespace velmo {

// The 72 reserved words: none of them can be declared as a name.
std::span<const std::string_view> keywordTable();
// `word` (upper case) is a reserved word.
bool isKeyword(std::string_view word);

// Where a token was read in its script: byte offset and length of its
// spelling (a string with its quotes). A line end or the end of the script
// sits just after the token before it on its line, with length 0; one on a
// line of its own has no place (offset npos).
struct TokenPlace {
    size_t offset = std::string::npos;
    size_t length = 0;
};
TokenPlace placeOf(const TokenList& list, const std::string& source, size_t index);
// The same for `token`, with the token read before it (null for none) and
// the TokenList::text their words view.
TokenPlace placeOf(const Token& token, const Token* before, const char* text, const std::string& source);

// 1-based columns of a place in `source`: the first byte and the one after
// the last; -1, -1 when the place is unknown.
struct ColumnSpan {
    int32_t column = -1;
    int32_t endColumn = -1;
};
ColumnSpan columnsOf(const std::string& source, TokenPlace place);

class Lexer {
public:
    // Fills `out` (which must be fresh) with the tokens of `source`, ending
    // with EndOfLine, End; the tokens view `source`, which must outlive
    // them. On the first lexical error returns false with it in `error`.
    static bool tokenize(const std::string& source, TokenList& out, Diagnostic& error);
    static bool tokenize(std::string&& source, TokenList& out, Diagnostic& error) = delete;

    // A script read some lines at a time: each readLines appends the
    // tokens of whole lines to `into.tokens` until it holds `atLeast` or
    // End is read (finished). The tokens read before need not stay there.
    Lexer(const std::string& source, TokenList& into);
    Lexer(std::string&& source, TokenList& into) = delete;
    // False on a lexical error, with it in `error`; the lexer is then of
    // no further use.
    bool readLines(size_t atLeast, Diagnostic& error);
    bool finished() const { return done; }

private:
    bool endsOperand() const;
    void skipToLineEnd();
    void add(TokenKind kind, std::string_view spelling, double value = 0);
    void endLine();
    void readWord();
    void readAliasText();
    void readCaseLabel();
    bool readString(Diagnostic& error);
    bool readOperator();

    const std::string& src;     // the script text
    TokenList& list;            // what is being filled
    char* text = nullptr;       // TokenList::text
    std::vector<Token>& out;    // tokens appended so far
    size_t pos = 0;             // read position
    int32_t line = 1;           // current line (counts line feeds)
    bool atLineStart = true;    // nothing but blanks since the last line feed
    bool done = false;          // End is read
};

}  // namespace velmo
