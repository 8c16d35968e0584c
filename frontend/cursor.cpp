// The token cursor shared by every parser, and the first-error recorder.
#include "frontend/compiler.h"

namespace velmo {

bool Compiler::isWord(const char* w) const {
    const Token& t = current();
    return t.kind == TokenKind::Word && t.text == w;
}

bool Compiler::isOperator(const char* s) const {
    const Token& t = current();
    return t.kind == TokenKind::Operator && t.text == s;
}

bool Compiler::expectWord(const char* w) {
    if (!isWord(w)) return error(std::string("'") + w + "' expected, found " + describeToken());
    advance();
    return true;
}

bool Compiler::expectOperator(const char* s) {
    if (!isOperator(s)) return error(std::string("'") + s + "' expected, found " + describeToken());
    advance();
    return true;
}

bool Compiler::atLineEnd() const {
    const TokenKind k = current().kind;
    return k == TokenKind::End || k == TokenKind::EndOfLine;
}

bool Compiler::atStatementEnd() const { return atLineEnd() || isOperator(":"); }

void Compiler::skipSeparators() {
    while (current().kind == TokenKind::EndOfLine || isOperator(":")) advance();
}

std::string Compiler::describeToken() const {
    const Token& t = current();
    switch (t.kind) {
        case TokenKind::String: return "\"" + printableText(t.text) + "\"";
        case TokenKind::EndOfLine: return peek(1).kind == TokenKind::End ? "end of script" : "end of line";
        case TokenKind::End: return "end of script";
        default: return "'" + t.text + "'";
    }
}

bool Compiler::error(const std::string& text) {
    if (message.empty()) message = "line " + std::to_string(current().line) + ": " + text;
    return false;
}

}  // namespace velmo
