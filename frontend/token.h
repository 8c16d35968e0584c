// Lexical items of a script.
#pragma once

#include <cstdint>
#include <string>

namespace velmo {

enum class TokenKind : int32_t { Number, String, Word, Operator, EndOfLine, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;       // Word: upper case; String: decoded; Number/Operator: as written
    double value = 0;       // Number: its value
    int32_t line = 1;       // source line (counts line feeds)
    std::string caseLabel;  // CASE words: the raw label text after CASE, case kept
};

}  // namespace velmo
