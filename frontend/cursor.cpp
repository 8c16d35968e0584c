// The token cursor shared by every parser, and the first-error recorder.
#include "frontend/compiler.h"
#include "frontend/lexer.h"

namespace velmo {

std::string quoted(char mark, std::string_view text) {
    std::string s(1, mark);
    s.append(text);
    s += mark;
    return s;
}

// On a mismatch the cursor stays on the offending token, so the error describes and locates that
// token; only a match moves past it.
bool Compiler::expectWord(Keyword k) {
    if (!isWord(k))
        return error(CompileMessage::KeywordExpected,
                     quoted('\'', keywordText(k)) + " expected, found " + describeToken());
    advance();
    return true;
}

bool Compiler::expectOperator(std::string_view s) {
    if (!isOperator(s))
        return error(CompileMessage::OperatorExpected, quoted('\'', s) + " expected, found " + describeToken());
    advance();
    return true;
}

bool Compiler::atLineEnd() const {
    const TokenKind k = current().kind;
    return k == TokenKind::End || k == TokenKind::EndOfLine;
}

// A ':' counts as an end here, so parseIf takes `IF x THEN :` as the block form, just as it does a
// line break.
bool Compiler::atStatementEnd() const { return atLineEnd() || isOperator(":"); }

// Stops at the End token, which is no separator, so the loop cannot run past the script.
void Compiler::skipSeparators() {
    while (current().kind == TokenKind::EndOfLine || isOperator(":")) advance();
}

std::string Compiler::describeToken() const {
    const Token& t = current();
    switch (t.kind) {
        case TokenKind::String: return quoted('"', printableText(t.text));
        // A line break with nothing after it is reported as the end of the script.
        case TokenKind::EndOfLine: return peek(1).kind == TokenKind::End ? "end of script" : "end of line";
        case TokenKind::End: return "end of script";
        default: return quoted('\'', t.text);
    }
}

// Records only the first error and returns false either way, so a parser can write `return
// error(...)`. The test must come before errorAt: that call would drop a second message, but the
// column lines below would still overwrite the span of the first.
bool Compiler::error(CompileMessage message, const std::string& text) {
    if (!program.errors.empty()) return false;
    errorAt(current().line, message, text);
    // The very first token has no predecessor, hence the null.
    const Token* before = cursor == 0 ? nullptr : &token(cursor - 1);
    const ColumnSpan span = columnsOf(*source, placeOf(current(), before, stream.text(), *source));
    program.errors.back().column = span.column;
    program.errors.back().endColumn = span.endColumn;
    return false;
}

bool Compiler::errorAt(int32_t line, CompileMessage message, const std::string& text) {
    if (!program.errors.empty()) return false;
    Diagnostic& d = program.errors.emplace_back();
    d.line = line;
    d.text = text;
    d.code = messageCode(message);
    return false;
}

// Unlike errors, warnings all accumulate and parsing goes on.
void Compiler::warnAt(int32_t line, CompileMessage message, std::string text) {
    Diagnostic& d = program.warnings.emplace_back();
    d.line = line;
    d.id = DiagnosticId::CompileWarning;
    d.text = std::move(text);
    d.code = messageCode(message);
}

// Adds to a plain error where the innermost open construct began. Without the early return, the
// note would be attached to an earlier, unrelated error.
bool Compiler::unclosedError(CompileMessage message, const std::string& text) {
    if (!program.errors.empty()) return false;
    error(message, text);
    if (!openConstructs.empty()) {
        const OpenConstruct& open = openConstructs.back();
        const std::string word = open.word == Keyword::MAP ? "MAP ON" : std::string(keywordText(open.word));
        const std::string note = "the " + word + " at line " + std::to_string(open.line) + " is still open";
        // The error just recorded is the sole entry at this point, so front() is that error; the
        // entry appended below comes second.
        program.errors.front().notes.push_back({"", open.line, -1, note});
        // The log and `velmo check` show the note as a line of its own.
        Diagnostic& d = program.errors.emplace_back();
        d.line = open.line;
        d.id = DiagnosticId::OpenConstruct;
        d.text = note;
        d.code = messageCode(CompileMessage::OpenConstruct);
    }
    return false;
}

}  // namespace velmo
