// The reserved words, each listed once by the part it plays in the
// statement parser's dispatch. The lexer's table of reserved words is the
// union of these lists.
#pragma once

#include <cstddef>
#include <string>

#include "program/variable.h"

namespace velmo {

// Declarations of a variable class: DECLARATION(word, class, property).
#define VELMO_DECLARATION_WORDS(DECLARATION)                                                  \
    DECLARATION(PIN, Pin, false) DECLARATION(INT, Int, false) DECLARATION(INTEGER, Int, false) \
    DECLARATION(FLOAT, Float, false) DECLARATION(REAL, Float, false)                          \
    DECLARATION(BOOL, Bool, false) DECLARATION(BOOLEAN, Bool, false)                          \
    DECLARATION(STRING, String, false) DECLARATION(NPROP, Float, true)                        \
    DECLARATION(TPROP, Float, true) DECLARATION(IPROP, Int, true)

// Constructs with a body (Compiler::parseConstruct).
#define VELMO_BLOCK_WORDS(WORD) WORD(IF) WORD(WHILE) WORD(REPEAT) WORD(FOR) WORD(SWITCH) WORD(ON) WORD(MAP)

// Statements of Compiler::parseHandlerStatement.
#define VELMO_HANDLER_WORDS(WORD)                                                             \
    WORD(SEND) WORD(CALLBACK) WORD(TIMER) WORD(PRINT) WORD(WAIT) WORD(SLEEP) WORD(DATA)       \
    WORD(READ) WORD(RESTORE) WORD(SEED) WORD(ABORT)

// Words that close or continue a construct and so cannot start a statement.
#define VELMO_TERMINATOR_WORDS(WORD)                                                          \
    WORD(ELSE) WORD(ELIF) WORD(ELSEIF) WORD(ENDIF) WORD(WEND) WORD(ENDWHILE) WORD(NEXT)       \
    WORD(UNTIL) WORD(CASE) WORD(DEFAULT) WORD(ENDSW) WORD(ENDMAP) WORD(ENDON) WORD(THEN)      \
    WORD(TO) WORD(STEP)

// The rest: statements and declarations with rules of their own, and words
// inside statements and expressions.
#define VELMO_OTHER_KEYWORDS(WORD)                                                            \
    WORD(END) WORD(STOP) WORD(GOTO) WORD(BREAK) WORD(CONTINUE) WORD(LET) WORD(ALIAS)          \
    WORD(TIME) WORD(NODE) WORD(CONTROL) WORD(POWER) WORD(I2C) WORD(SPI) WORD(UART)            \
    WORD(AFTER) WORD(AT) WORD(EVERY) WORD(BOOT) WORD(EVENT) WORD(AND) WORD(OR) WORD(NOT)      \
    WORD(MOD) WORD(REM) WORD(ADDRESS) WORD(REGISTERS) WORD(BAUD)

struct DeclarationWord {
    const char* word;
    VarClass cls;
    bool isProperty;
};

#define VELMO_DECLARATION_ENTRY(word, cls, property) {#word, VarClass::cls, property},
#define VELMO_WORD_TEXT(word) #word,
inline constexpr DeclarationWord kDeclarationWords[] = {VELMO_DECLARATION_WORDS(VELMO_DECLARATION_ENTRY)};
inline constexpr const char* kBlockWords[] = {VELMO_BLOCK_WORDS(VELMO_WORD_TEXT)};
inline constexpr const char* kHandlerWords[] = {VELMO_HANDLER_WORDS(VELMO_WORD_TEXT)};
inline constexpr const char* kTerminatorWords[] = {VELMO_TERMINATOR_WORDS(VELMO_WORD_TEXT)};
inline constexpr const char* kOtherKeywords[] = {VELMO_OTHER_KEYWORDS(VELMO_WORD_TEXT)};
#undef VELMO_DECLARATION_ENTRY
#undef VELMO_WORD_TEXT

// Whether `word` is one of `words`.
template <size_t N>
bool isOneOf(const char* const (&words)[N], const std::string& word) {
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

}  // namespace velmo
