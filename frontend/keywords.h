// The reserved words, each listed once by the part it plays in the
// statement parser's dispatch. The lexer's table of reserved words is the
// union of these lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <type_traits>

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

// Every reserved word, as the lexer marks the tokens that are one.
enum class Keyword : uint8_t {
    None = 0,  // a word that is not reserved, or no word at all
#define VELMO_KEYWORD_OF_DECLARATION(word, cls, property) word,
#define VELMO_KEYWORD_ENUM(word) word,
    VELMO_DECLARATION_WORDS(VELMO_KEYWORD_OF_DECLARATION)
    VELMO_BLOCK_WORDS(VELMO_KEYWORD_ENUM)
    VELMO_HANDLER_WORDS(VELMO_KEYWORD_ENUM)
    VELMO_TERMINATOR_WORDS(VELMO_KEYWORD_ENUM)
    VELMO_OTHER_KEYWORDS(VELMO_KEYWORD_ENUM)
#undef VELMO_KEYWORD_OF_DECLARATION
#undef VELMO_KEYWORD_ENUM
};

// Each keyword's spelling, indexed by Keyword ("" for None).
inline constexpr std::string_view kKeywordText[] = {
    "",
#define VELMO_KEYWORD_OF_DECLARATION(word, cls, property) #word,
#define VELMO_KEYWORD_TEXT(word) #word,
    VELMO_DECLARATION_WORDS(VELMO_KEYWORD_OF_DECLARATION)
    VELMO_BLOCK_WORDS(VELMO_KEYWORD_TEXT)
    VELMO_HANDLER_WORDS(VELMO_KEYWORD_TEXT)
    VELMO_TERMINATOR_WORDS(VELMO_KEYWORD_TEXT)
    VELMO_OTHER_KEYWORDS(VELMO_KEYWORD_TEXT)
#undef VELMO_KEYWORD_OF_DECLARATION
#undef VELMO_KEYWORD_TEXT
};
inline constexpr size_t kKeywordCount = std::size(kKeywordText) - 1;

constexpr std::string_view keywordText(Keyword k) { return kKeywordText[static_cast<size_t>(k)]; }

// The keyword spelt `word` (upper case), None when it is no reserved word.
Keyword keywordOf(std::string_view word);

// A set of keywords, such as the words that end a block.
class KeywordSet {
public:
    constexpr KeywordSet() = default;
    constexpr KeywordSet(std::initializer_list<Keyword> words) {
        for (Keyword k : words) bits_[static_cast<size_t>(k) / 64] |= uint64_t{1} << (static_cast<size_t>(k) % 64);
    }
    constexpr bool has(Keyword k) const {
        return k != Keyword::None && (bits_[static_cast<size_t>(k) / 64] >> (static_cast<size_t>(k) % 64) & 1) != 0;
    }

private:
    uint64_t bits_[(kKeywordCount + 64) / 64] = {};
};

#define VELMO_KEYWORD_ITEM(word) Keyword::word,
inline constexpr KeywordSet kBlockWords{VELMO_BLOCK_WORDS(VELMO_KEYWORD_ITEM)};
inline constexpr KeywordSet kTerminatorWords{VELMO_TERMINATOR_WORDS(VELMO_KEYWORD_ITEM)};
#undef VELMO_KEYWORD_ITEM

// The constructs of Compiler::parseConstruct and the statements of
// Compiler::parseHandlerStatement as lists of their own, so that each
// dispatch names every word of its list and a word added to one does not
// build until it has its case.
#define VELMO_WORD_ENUM(word) word,
enum class BlockWord : uint8_t { VELMO_BLOCK_WORDS(VELMO_WORD_ENUM) };
enum class HandlerWord : uint8_t { VELMO_HANDLER_WORDS(VELMO_WORD_ENUM) };
#undef VELMO_WORD_ENUM

// The construct or handler statement keyword `k` begins, in `word`; false
// for any other keyword.
#define VELMO_WORD_CASE(name) \
    case Keyword::name: word = std::remove_reference_t<decltype(word)>::name; return true;
constexpr bool blockWordOf(Keyword k, BlockWord& word) {
    switch (k) {
        VELMO_BLOCK_WORDS(VELMO_WORD_CASE)
    default: return false;
    }
}
constexpr bool handlerWordOf(Keyword k, HandlerWord& word) {
    switch (k) {
        VELMO_HANDLER_WORDS(VELMO_WORD_CASE)
    default: return false;
    }
}
#undef VELMO_WORD_CASE

struct DeclarationWord {
    Keyword word;
    VarClass cls;
    bool isProperty;
};

#define VELMO_DECLARATION_ENTRY(word, cls, property) {Keyword::word, VarClass::cls, property},
inline constexpr DeclarationWord kDeclarationWords[] = {VELMO_DECLARATION_WORDS(VELMO_DECLARATION_ENTRY)};
#undef VELMO_DECLARATION_ENTRY

}  // namespace velmo
