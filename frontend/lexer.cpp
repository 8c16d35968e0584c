#include "frontend/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "frontend/compile_messages.h"
#include "frontend/keywords.h"
#include "program/number.h"
#include "program/value.h"

namespace velmo {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Each character's upper case inside a word, 0 for a character that ends
// the word: one table lookup per character of the words that make up most
// of a script.
constexpr std::array<char, 256> kWordCharacters = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (isLetter(ch) || isDigit(ch) || ch == '_' || ch == '$') table[static_cast<size_t>(c)] = upper(ch);
    }
    return table;
}();

// Records a lexical error at the byte `at` of `source`; always false.
bool lexError(Diagnostic& error, int32_t line, CompileMessage message, std::string text, const std::string& source,
              size_t at) {
    error = {};
    error.line = line;
    error.text = std::move(text);
    error.code = messageCode(message);
    const ColumnSpan span = columnsOf(source, {at, 1});
    error.column = span.column;
    error.endColumn = span.endColumn;
    return false;
}

// The length of the operator at `s` (with `next` the character after it):
// the two-character spellings <= >= <> != == << >> && || .. first, then the
// single characters; 0 for none.
size_t operatorLength(char c, char next) {
    switch (c) {
        case '<': return next == '=' || next == '>' || next == '<' ? 2 : 1;
        case '>': return next == '=' || next == '>' ? 2 : 1;
        case '!': case '=': return next == '=' ? 2 : 1;
        case '&': return next == '&' ? 2 : 1;
        case '|': return next == '|' ? 2 : 1;
        case '.': return next == '.' ? 2 : 0;
        case '+': case '-': case '*': case '/': case '%': case '(': case ')': case ',': case '^':
        case '~': case ':': case ';': case '[': case ']': case '@': return 1;
        default: return 0;
    }
}

}  // namespace

TokenPlace placeOf(const Token& token, const Token* before, const char* text, const std::string& source) {
    const auto address = [](const char* p) { return reinterpret_cast<uintptr_t>(p); };
    if (token.kind == TokenKind::EndOfLine || token.kind == TokenKind::End) {
        if (before == nullptr || before->kind == TokenKind::EndOfLine) return {};
        const TokenPlace place = placeOf(*before, nullptr, text, source);
        return {place.offset + place.length, 0};
    }
    const uintptr_t at = address(token.text.data());
    size_t offset = 0;
    if (at >= address(source.data()) && at <= address(source.data()) + source.size()) {
        offset = at - address(source.data());
        // A string viewed in the script starts after its opening quote; the
        // raw text after ALIAS, the only other string there, right after
        // the word.
        if (token.kind != TokenKind::String || offset == 0 || source[offset - 1] != '"')
            return {offset, token.text.size()};
        --offset;
    } else {
        // Upper-cased words and decoded strings sit in TokenList::text at
        // the place of their spelling.
        offset = at - address(text);
        if (token.kind != TokenKind::String) return {offset, token.text.size()};
    }
    // A string spans its escapes and quotes.
    size_t n = offset + 1;
    while (n < source.size() && source[n] != '"') n += source[n] == '\\' ? 2 : 1;
    return {offset, std::min(n + 1, source.size()) - offset};
}

TokenPlace placeOf(const TokenList& list, const std::string& source, size_t index) {
    return placeOf(list.tokens[index], index == 0 ? nullptr : &list.tokens[index - 1], list.text.get(), source);
}

ColumnSpan columnsOf(const std::string& source, TokenPlace place) {
    if (place.offset == std::string::npos || place.offset > source.size()) return {};
    const size_t lineFeed = source.rfind('\n', place.offset == 0 ? 0 : place.offset - 1);
    const size_t lineStart = place.offset == 0 || lineFeed == std::string::npos ? 0 : lineFeed + 1;
    const auto column = static_cast<int32_t>(place.offset - lineStart + 1);
    // A place of no length still marks one column, so that an editor shows it.
    return {column, column + static_cast<int32_t>(std::max<size_t>(place.length, 1))};
}

std::span<const std::string_view> keywordTable() { return std::span(kKeywordText).subspan(1); }

bool isKeyword(std::string_view word) { return keywordOf(word) != Keyword::None; }

bool Lexer::tokenize(const std::string& source, TokenList& out, Diagnostic& error) {
    // Typical scripts have a token for every three to six bytes; reserving
    // saves the growth copies of a large script.
    out.tokens.reserve(source.size() / 3 + 2);
    Lexer lexer(source, out);
    return lexer.readLines(SIZE_MAX, error);
}

Lexer::Lexer(const std::string& source, TokenList& into) : src(source), list(into), out(into.tokens) {
    // Only the words not in upper case and the strings with escapes are
    // written, each into its own span.
    into.text = std::make_unique_for_overwrite<char[]>(source.size() + 1);
    text = into.text.get();
    // Editors on Windows save UTF-8 with a byte-order mark; it is no part
    // of the script.
    if (std::string_view(source).starts_with("\xEF\xBB\xBF")) pos = 3;
}

void Lexer::add(TokenKind kind, std::string_view spelling, double value) {
    Token& t = out.emplace_back();
    t.kind = kind;
    t.text = spelling;
    t.value = value;
    t.line = line;
}

void Lexer::endLine() {
    if (!out.empty() && out.back().kind != TokenKind::EndOfLine) ++list.filledLines;
    add(TokenKind::EndOfLine, {});
}

void Lexer::skipToLineEnd() {
    const size_t lf = src.find('\n', pos);
    pos = lf == std::string::npos ? src.size() : lf;
}

// Whether a `%` here follows an operand (and so is the modulo operator)
// rather than starting a binary literal: X%10 against = %1010.
bool Lexer::endsOperand() const {
    if (out.empty()) return false;
    const Token& last = out.back();
    switch (last.kind) {
        case TokenKind::Number:
        case TokenKind::String: return true;
        case TokenKind::Operator: return last.text == ")" || last.text == "]";
        case TokenKind::Word:
            return last.keyword == Keyword::None || last.keyword == Keyword::TIME || last.keyword == Keyword::INT;
        default: return false;
    }
}

bool Lexer::readLines(size_t atLeast, Diagnostic& error) {
    const std::string_view source = src;
    while (pos < src.size()) {
        const char c = src[pos];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos;
            continue;
        }
        if (c == '\n') {
            endLine();
            ++pos;
            ++line;
            atLineStart = true;
            if (out.size() >= atLeast) return true;
            continue;
        }
        if (atLineStart && c == '*') {
            skipToLineEnd();
            continue;
        }
        atLineStart = false;
        double value = 0;
        const char next = pos + 1 < src.size() ? src[pos + 1] : '\0';

        if (isLetter(c) || c == '_') {
            readWord();
        } else if (c == '\'' || (c == '/' && next == '/')) {
            skipToLineEnd();
        } else if (c == '$' && isHexDigit(next)) {
            size_t n = pos + 1;
            uint64_t acc = 0;
            bool saturated = false;
            for (; n < src.size() && isHexDigit(src[n]); ++n) {
                if (acc > (std::numeric_limits<uint64_t>::max() >> 4)) saturated = true;
                const char d = src[n];
                const int digit = isDigit(d) ? d - '0' : upper(d) - 'A' + 10;
                acc = (acc << 4) | static_cast<uint64_t>(digit);
            }
            add(TokenKind::Number, source.substr(pos, n - pos),
                saturated ? 18446744073709551615.0 : static_cast<double>(acc));
            pos = n;
        } else if (c == '%' && (next == '0' || next == '1') && !endsOperand()) {
            size_t n = pos + 1;
            uint64_t acc = 0;
            for (; n < src.size() && (src[n] == '0' || src[n] == '1'); ++n)
                acc = (acc << 1) | static_cast<uint64_t>(src[n] - '0');
            add(TokenKind::Number, source.substr(pos, n - pos), static_cast<double>(acc));
            pos = n;
        } else if (const size_t n = isDigit(c) || c == '.' ? parseNumber(src.c_str() + pos, value) : 0) {
            add(TokenKind::Number, source.substr(pos, n), value);
            pos += n;
        } else if (c == '"') {
            if (!readString(error)) return false;
        } else if (!readOperator()) {
            return lexError(error, line, CompileMessage::UnexpectedCharacter,
                            "unexpected character '" + printableText(std::string_view(&c, 1)) + "'", src, pos);
        }
    }
    endLine();
    add(TokenKind::End, {});
    done = true;
    return true;
}

void Lexer::readWord() {
    // The script's terminating NUL ends the last word.
    const char* const chars = src.c_str();
    size_t n = pos;
    bool lowerCase = false;
    for (char u; (u = kWordCharacters[static_cast<unsigned char>(chars[n])]) != 0; ++n) lowerCase |= u != chars[n];
    // A word written in upper case, as most are, is viewed where it is;
    // another is upper-cased into TokenList::text at its own place.
    std::string_view word(chars + pos, n - pos);
    if (lowerCase) {
        for (size_t k = pos; k < n; ++k) text[k] = kWordCharacters[static_cast<unsigned char>(chars[k])];
        word = std::string_view(text + pos, n - pos);
    }
    pos = n;
    const Keyword keyword = keywordOf(word);
    if (keyword == Keyword::REM) {
        skipToLineEnd();
        return;
    }
    add(TokenKind::Word, word);
    out.back().keyword = keyword;
    if (keyword == Keyword::ALIAS) readAliasText();
    else if (keyword == Keyword::CASE) readCaseLabel();
}

// ALIAS takes the rest of the line raw (up to `//`), so that pin names with
// blanks or punctuation survive; the declaration parser splits it.
void Lexer::readAliasText() {
    size_t end = pos;
    while (end < src.size() && src[end] != '\n' && !(src[end] == '/' && end + 1 < src.size() && src[end + 1] == '/'))
        ++end;
    size_t last = end;
    while (last > pos && (src[last - 1] == '\r' || src[last - 1] == ' ' || src[last - 1] == '\t')) --last;
    add(TokenKind::String, std::string_view(src).substr(pos, last - pos));
    pos = end;
}

// MAP ON sections match CASE labels by their raw text; the same characters
// are lexed again as ordinary tokens for SWITCH.
void Lexer::readCaseLabel() {
    size_t start = pos;
    while (start < src.size() && (src[start] == ' ' || src[start] == '\t')) ++start;
    size_t end = start;
    while (end < src.size() && src[end] != ' ' && src[end] != '\t' && src[end] != ':' && src[end] != '\r' &&
           src[end] != '\n')
        ++end;
    out.back().caseLabel = std::string_view(src).substr(start, end - start);
}

// The decoded text goes where the quoted text is, in TokenList::text.
bool Lexer::readString(Diagnostic& error) {
    const int32_t startLine = line;
    // A string without escapes, as most are, is viewed where it is written;
    // one with escapes is decoded into TokenList::text from the place of its
    // opening quote.
    const char* const written = src.data() + pos + 1;
    char* decoded = nullptr;   // from the first escape
    size_t length = 0;
    size_t n = pos + 1;
    for (;;) {
        if (n >= src.size() || src[n] == '\n') {
            return lexError(error, startLine, CompileMessage::UnterminatedString, "unterminated string", src, pos);
        }
        const char c = src[n++];
        if (c == '"') break;
        if (c != '\\') {
            if (decoded != nullptr) decoded[length] = c;
            ++length;
            continue;
        }
        if (n >= src.size()) {
            return lexError(error, startLine, CompileMessage::UnterminatedString, "unterminated string", src, pos);
        }
        if (decoded == nullptr) decoded = std::copy_n(written, length, text + pos) - length;
        const char e = src[n++];
        // A line feed taken into the string still counts as a source line,
        // so later tokens report the line they are on in an editor.
        if (e == '\n') ++line;
        decoded[length++] = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    Token& t = out.emplace_back();
    t.kind = TokenKind::String;
    t.text = std::string_view(decoded != nullptr ? decoded : written, length);
    t.line = startLine;
    pos = n;
    return true;
}

bool Lexer::readOperator() {
    const size_t length = operatorLength(src[pos], pos + 1 < src.size() ? src[pos + 1] : '\0');
    if (length == 0) return false;
    add(TokenKind::Operator, std::string_view(src).substr(pos, length));
    pos += length;
    return true;
}

}  // namespace velmo
