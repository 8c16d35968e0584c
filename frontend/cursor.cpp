// The token cursor shared by every parser, and the first-error recorder.
#include "frontend/compiler.h"

namespace velmo {

std::string quoted(char mark, std::string_view text) {
    std::string s(1, mark);
    s.append(text);
    s += mark;
    return s;
}

bool Compiler::expectWord(Keyword k) {
    if (!isWord(k)) return error(quoted('\'', keywordText(k)) + " expected, found " + describeToken());
    advance();
    return true;
}

bool Compiler::expectOperator(std::string_view s) {
    if (!isOperator(s)) return error(quoted('\'', s) + " expected, found " + describeToken());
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
        case TokenKind::String: return quoted('"', printableText(t.text));
        case TokenKind::EndOfLine: return peek(1).kind == TokenKind::End ? "end of script" : "end of line";
        case TokenKind::End: return "end of script";
        default: return quoted('\'', t.text);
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
        const std::string word = open.word == Keyword::MAP ? "MAP ON" : std::string(keywordText(open.word));
        program.errors.push_back({open.line, DiagnosticId::OpenConstruct,
                                  "the " + word + " at line " + std::to_string(open.line) + " is still open"});
    }
    return false;
}

}  // namespace velmo
