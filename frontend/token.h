// Lexical items of a script.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "frontend/keywords.h"

namespace velmo {

enum class TokenKind : uint8_t {
    End = 0,        // once, as the very last token
    EndOfLine = 1,  // each line feed, and once more before End
    Number = 2,     // $hex, %binary and every parseNumber form
    String = 3,     // a quoted literal, or the raw text after ALIAS
    Word = 4,       // a name or keyword, upper case
    Operator = 5,   // one of the operator spellings
};

// The texts are views into the script or into TokenList::text, so a token
// costs no allocation.
struct Token {
    std::string_view text;       // Word: upper case; String: decoded; Number/Operator: as written
    std::string_view caseLabel;  // CASE words: the raw label text after CASE, case kept
    double value = 0;            // Number: its value
    int32_t line = 1;            // source line (counts line feeds)
    TokenKind kind = TokenKind::End;
    Keyword keyword = Keyword::None;  // Word: the reserved word it is, if any
};

// The tokens of a script and the text their words and strings view: a
// buffer as long as the script, where each word that is not upper case
// already is written upper-cased and each string with escapes decoded, at
// its own place in the script (a decoded string is never longer than its
// quoted form).
struct TokenList {
    std::vector<Token> tokens;
    std::unique_ptr<char[]> text;
    int32_t filledLines = 0;  // lines with a token: about one statement each
};

}  // namespace velmo
