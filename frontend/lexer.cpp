#include "frontend/lexer.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "frontend/keywords.h"
#include "program/number.h"
#include "program/value.h"

namespace velmo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isWordChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Records a lexical error; always false.
bool lexError(Diagnostic& error, int32_t line, std::string text) {
    error = {line, DiagnosticId::CompileError, std::move(text)};
    return false;
}

// Tried in this order before the single characters.
constexpr const char* kTwoCharOperators[] = {"<=", ">=", "<>", "!=", "==", "<<", ">>", "&&", "||", ".."};
constexpr const char* kOneCharOperators = "+-*/%(),=<>&|^!~:;[]@";

}  // namespace

const std::unordered_set<std::string>& keywordTable() {
    static const std::unordered_set<std::string> table = [] {
        std::unordered_set<std::string> words;
        for (const DeclarationWord& d : kDeclarationWords) words.insert(d.word);
        words.insert(std::begin(kBlockWords), std::end(kBlockWords));
        words.insert(std::begin(kHandlerWords), std::end(kHandlerWords));
        words.insert(std::begin(kTerminatorWords), std::end(kTerminatorWords));
        words.insert(std::begin(kOtherKeywords), std::end(kOtherKeywords));
        return words;
    }();
    return table;
}

bool isKeyword(const std::string& word) { return keywordTable().count(word) != 0; }

bool Lexer::tokenize(const std::string& source, std::vector<Token>& tokens, Diagnostic& error) {
    // Typical scripts have a token for every four to six bytes; reserving
    // saves most of the growth copies of a large script.
    tokens.reserve(tokens.size() + source.size() / 5 + 2);
    Lexer lexer(source, tokens);
    return lexer.run(error);
}

void Lexer::add(TokenKind kind, std::string text, double value) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.value = value;
    t.line = line;
    out.push_back(std::move(t));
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
            if (!isKeyword(last.text)) return true;
            return last.text == "TIME" || last.text == "INT";
        default: return false;
    }
}

bool Lexer::run(Diagnostic& error) {
    while (pos < src.size()) {
        const char c = src[pos];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos;
            continue;
        }
        if (c == '\n') {
            add(TokenKind::EndOfLine, "");
            ++pos;
            ++line;
            atLineStart = true;
            continue;
        }
        if (atLineStart && c == '*') {
            skipToLineEnd();
            continue;
        }
        atLineStart = false;
        const char next = pos + 1 < src.size() ? src[pos + 1] : '\0';

        if (c == '\'' || (c == '/' && next == '/')) {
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
            add(TokenKind::Number, src.substr(pos, n - pos), saturated ? 18446744073709551615.0 : static_cast<double>(acc));
            pos = n;
        } else if (c == '%' && (next == '0' || next == '1') && !endsOperand()) {
            size_t n = pos + 1;
            uint64_t acc = 0;
            for (; n < src.size() && (src[n] == '0' || src[n] == '1'); ++n)
                acc = (acc << 1) | static_cast<uint64_t>(src[n] - '0');
            add(TokenKind::Number, src.substr(pos, n - pos), static_cast<double>(acc));
            pos = n;
        } else if (double value = 0; size_t n = parseNumber(src.c_str() + pos, value)) {
            add(TokenKind::Number, src.substr(pos, n), value);
            pos += n;
        } else if (isLetter(c) || c == '_') {
            readWord();
        } else if (c == '"') {
            if (!readString(error)) return false;
        } else if (!readOperator()) {
            return lexError(error, line, "unexpected character '" + printableText(std::string_view(&c, 1)) + "'");
        }
    }
    add(TokenKind::EndOfLine, "");
    add(TokenKind::End, "");
    return true;
}

void Lexer::readWord() {
    size_t n = pos;
    while (n < src.size() && isWordChar(src[n])) ++n;
    std::string word(src, pos, n - pos);
    for (char& c : word) c = upper(c);
    pos = n;
    if (word == "REM") {
        skipToLineEnd();
        return;
    }
    add(TokenKind::Word, std::move(word));
    if (out.back().text == "ALIAS") readAliasText();
    else if (out.back().text == "CASE") readCaseLabel();
}

// ALIAS takes the rest of the line raw (up to `//`), so that pin names with
// blanks or punctuation survive; the declaration parser splits it.
void Lexer::readAliasText() {
    size_t end = pos;
    while (end < src.size() && src[end] != '\n' && !(src[end] == '/' && end + 1 < src.size() && src[end + 1] == '/'))
        ++end;
    size_t last = end;
    while (last > pos && (src[last - 1] == '\r' || src[last - 1] == ' ' || src[last - 1] == '\t')) --last;
    add(TokenKind::String, src.substr(pos, last - pos));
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
    out.back().caseLabel = src.substr(start, end - start);
}

bool Lexer::readString(Diagnostic& error) {
    const int32_t startLine = line;
    std::string text;
    size_t n = pos + 1;
    for (;;) {
        if (n >= src.size() || src[n] == '\n') {
            return lexError(error, startLine, "unterminated string");
        }
        const char c = src[n++];
        if (c == '"') break;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (n >= src.size()) {
            return lexError(error, startLine, "unterminated string");
        }
        const char e = src[n++];
        // A line feed taken into the string still counts as a source line,
        // so later tokens report the line they are on in an editor.
        if (e == '\n') ++line;
        text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    Token t;
    t.kind = TokenKind::String;
    t.text = std::move(text);
    t.line = startLine;
    out.push_back(std::move(t));
    pos = n;
    return true;
}

bool Lexer::readOperator() {
    if (pos + 1 < src.size()) {
        for (const char* op : kTwoCharOperators) {
            if (src[pos] == op[0] && src[pos + 1] == op[1]) {
                add(TokenKind::Operator, std::string(op, 2));
                pos += 2;
                return true;
            }
        }
    }
    for (const char* p = kOneCharOperators; *p != 0; ++p) {
        if (src[pos] == *p) {
            add(TokenKind::Operator, std::string(1, *p));
            ++pos;
            return true;
        }
    }
    return false;
}

}  // namespace velmo
