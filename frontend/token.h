// Lexical items of a script.
#pragma once

#include <cstdint>
#include <string>

namespace velmo {

enum class TokenKind : int32_t {
    End = 0,        // once, as the very last token
    EndOfLine = 1,  // each line feed, and once more before End
    Number = 2,     // $hex, %binary and every parseNumber form
    String = 3,     // a quoted literal, or the raw text after ALIAS
    Word = 4,       // a name or keyword, upper case
    Operator = 5,   // one of the operator spellings
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;       // Word: upper case; String: decoded; Number/Operator: as written
    double value = 0;       // Number: its value
    int32_t line = 1;       // source line (counts line feeds)
    std::string caseLabel;  // CASE words: the raw label text after CASE, case kept
};

}  // namespace velmo
