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

bool Compiler::error(const std::string& text) { return errorAt(current().line, text); }

bool Compiler::errorAt(int32_t line, const std::string& text) {
    if (program.errors.empty()) program.errors.push_back({line, DiagnosticId::CompileError, text});
    return false;
}

bool Compiler::unclosedError(const std::string& text) {
    if (!program.errors.empty()) return false;
    error(text);
    if (!openConstructs.empty()) {
        const OpenConstruct& open = openConstructs.back();
        const std::string word = open.word == "MAP" ? "MAP ON" : open.word;
        program.errors.push_back({open.line, DiagnosticId::OpenConstruct,
                                  "the " + word + " at line " + std::to_string(open.line) + " is still open"});
    }
    return false;
}

}  // namespace velmo
