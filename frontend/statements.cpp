// The statement dispatcher, the block and line parsers every construct uses
// for its body, labels, assignments and their targets.

#include "frontend/compiler.h"
#include "frontend/keywords.h"
#include "frontend/lexer.h"

namespace velmo {

namespace {

// Constructs are parsed by recursion, and the library runs on the simulator's
// thread, whose stack may be as small as 1 MB: a hostile or generated script
// must get a compile error instead of overflowing it.
constexpr int32_t kMaxOpenBlocks = 256;

// Counts one construct as open for as long as its parser runs.
class OpenBlock {
public:
    // The constructor raises the shared counter and the destructor lowers it, so every return path
    // of the parser restores it. Copying is deleted because a copy would lower the count a second
    // time.
    explicit OpenBlock(int32_t& count) : count_(count) { ++count_; }
    ~OpenBlock() { --count_; }
    OpenBlock(const OpenBlock&) = delete;
    OpenBlock& operator=(const OpenBlock&) = delete;

private:
    int32_t& count_;
};

}  // namespace

// Returns the index of the new instruction rather than a reference, so a caller can still fill in
// its fields after more instructions have been appended.
int32_t Compiler::emit(Instr::Kind kind, int32_t line) {
    Instr& instr = program.code.emplace_back();
    instr.kind = kind;
    instr.line = line;
    return statementCount() - 1;
}

// Completes jumps that were emitted before their destination was known: list holds the indexes of
// those instructions, and each gets the same target.
void Compiler::patch(const std::vector<int32_t>& list, int32_t target) {
    for (int32_t at : list) program.code[at].jumpTo = target;
}

// Only looks ahead and consumes nothing; the construct that owns the terminator takes it
// afterwards.
bool Compiler::atTerminator(const Terminators& terminators) const {
    const Token& t = current();
    if (terminators.has(t.keyword)) return true;
    // END IF, END WHILE, ... written with a blank count as ENDIF, ENDWHILE, ...
    const Token& next = peek(1);
    // The two words are joined and looked up as one keyword: END followed by IF is tested as
    // ENDIF. An END followed by anything but a word is no terminator here, which leaves it free to
    // be the END statement.
    return t.keyword == Keyword::END && next.kind == TokenKind::Word &&
           terminators.has(keywordOf("END" + std::string(next.text)));
}

// Takes either spelling of a closing word: the single word is one token, END plus part is two.
// Word tokens are upper case, so part must be upper case too or it will not match.
bool Compiler::closeBlock(Keyword word, std::string_view part) {
    if (isWord(word)) {
        advance();
        return true;
    }
    if (isWord(Keyword::END) && peek(1).kind == TokenKind::Word && peek(1).text == part) {
        advance();
        advance();
        return true;
    }
    return unclosedError(CompileMessage::BlockEndExpected,
                         quoted('\'', keywordText(word)) + " expected, found " + describeToken());
}

// block -> { statement (NL | ':') } up to a terminator or the end of the script
bool Compiler::parseBlock(const Terminators& terminators) {
    for (;;) {
        skipSeparators();
        // Running out of script also counts as success here, and a terminator stays unread. The
        // caller must therefore check for its closing word itself, as closeBlock does, to notice a
        // block that was left open.
        if (current().kind == TokenKind::End || atTerminator(terminators)) return true;
        if (!parseStatement()) return false;
        // A terminator may follow a statement directly, without a line end or colon between them;
        // anything else left over is an error.
        if (!atStatementEnd() && !atTerminator(terminators))
            return error(CompileMessage::StatementEndExpected, "end of statement expected, found " + describeToken());
    }
}

// line -> statement { ':' statement } on one line, up to a terminator
bool Compiler::parseLine(const Terminators& terminators) {
    for (;;) {
        // Unlike parseBlock, this parses a statement before looking for a terminator, so at least
        // one statement is required.
        if (!parseStatement()) return false;
        if (atLineEnd()) return true;
        if (isOperator(":")) {
            advance();
            // A colon with nothing after it on the line, or with a terminator after it, ends the
            // line without an error.
            if (atLineEnd() || atTerminator(terminators)) return true;
            continue;
        }
        if (atTerminator(terminators)) return true;
        return error(CompileMessage::StatementEndExpected, "end of statement expected, found " + describeToken());
    }
}

bool Compiler::parseStatement() {
    const Token& first = current();
    if (first.kind != TokenKind::Word)
        return error(CompileMessage::StatementExpected, "statement expected, found " + describeToken());
    const Keyword word = first.keyword;

    if (word == Keyword::None) {
        // label ':' at the start of a line, on a name the script has not declared
        const bool startsLine = cursor == 0 || token(cursor - 1).kind == TokenKind::EndOfLine;
        // Only the first token of a line can be a label; a name after a colon on the same line is
        // read as the start of an assignment.
        if (startsLine && peek(1).kind == TokenKind::Operator && peek(1).text == ":") {
            const int32_t var = findName(first.text);
            // A declared variable followed by a colon is not taken as a label, but a built-in name
            // is, so a script may use such a name for its own label.
            if (var < 0 || program.variables[var].builtin) {
                const std::string label(first.text);
                if (labels.count(label)) return error(CompileMessage::LabelTwice, "label " + label + " defined twice");
                // A label emits no instruction. It stands for the index of the next one: after
                // five instructions it is 5. Only the name is consumed, and the colon then
                // separates it from the following statement.
                labels[label] = statementCount();
                if (outline) outline->labelLines[label] = first.line;
                advance();
                return true;
            }
        }
        return parseAssignment();
    }

    if (kBlockWords.has(word)) {
        OpenBlock open(openBlocks);
        // The count already includes this construct, so 256 open ones are accepted and the 257th
        // is refused. The check comes before any recursion and before openConstructs grows, so
        // returning here leaves that list balanced.
        if (openBlocks > kMaxOpenBlocks) return error(CompileMessage::BlocksTooDeep, "blocks nested too deeply");
        const int32_t line = first.line;
        // The list of open constructs must match the nesting while the body is parsed, so the
        // entry is removed whether or not parsing succeeds.
        openConstructs.push_back({word, line});
        BlockWord block{};
        const bool ok = blockWordOf(word, block) && parseConstruct(block);
        openConstructs.pop_back();
        // The construct's last line is that of the token before the cursor.
        if (ok && outline && cursor > 0) outline->blocks.push_back({word, line, token(cursor - 1).line});
        return ok;
    }

    for (const DeclarationWord& d : kDeclarationWords)
        if (word == d.word) return parseVariableDeclaration(d.cls, d.isProperty);
    switch (word) {
        // TIME declares a FLOAT only when a name follows; alone it is the clock.
        case Keyword::TIME:
            // Without a name after it, TIME leaves the switch and goes through the checks below it
            // like any other word.
            if (peek(1).kind == TokenKind::Word) return parseVariableDeclaration(VarClass::Float, false);
            break;
        case Keyword::NODE: return parseNodeDeclaration();
        case Keyword::POWER: return parsePowerDeclaration();
        case Keyword::ALIAS: {
            advance();
            // The text is copied and its token consumed only after parseAlias succeeds, so the
            // cursor still stands on it if parsing fails. A missing text is passed on as an empty
            // string.
            const std::string text = current().kind == TokenKind::String ? std::string(current().text) : "";
            if (!parseAlias(text)) return false;
            if (current().kind == TokenKind::String) advance();
            return true;
        }
        case Keyword::CONTROL: return parseControlDeclaration();
        case Keyword::I2C: return parseI2cBlock();
        case Keyword::SPI: return parseSpiBlock();
        case Keyword::UART: return parseUartBlock();
        case Keyword::LET: advance(); return parseAssignment();
        case Keyword::GOTO: return parseGoto();
        case Keyword::BREAK: return parseBreak();
        case Keyword::CONTINUE: return parseContinue();
        case Keyword::END:
        case Keyword::STOP:
            // END and STOP emit the same instruction. parseBlock looks for terminators before it
            // calls this method, so an END that closes the current block does not get this far
            // from there.
            emit(Instr::End, first.line);
            advance();
            return true;
        default: break;
    }

    if (HandlerWord handler{}; handlerWordOf(word, handler)) return parseHandlerStatement(handler);
    // A closing word that the enclosing block expects has already stopped parseBlock, so one
    // arriving here has no opening statement that it could close.
    if (kTerminatorWords.has(word))
        return unclosedError(CompileMessage::UnmatchedClose,
                             std::string(first.text) + " without a matching opening statement");
    // Remaining keywords are tried as assignment targets; parseTarget then accepts the name or
    // reports why it cannot be assigned.
    return parseAssignment();
}

bool Compiler::parseConstruct(BlockWord word) {
    switch (word) {
        case BlockWord::IF: return parseIf();
        case BlockWord::WHILE: return parseWhile();
        case BlockWord::REPEAT: return parseRepeat();
        case BlockWord::FOR: return parseFor();
        case BlockWord::SWITCH: return parseSwitch();
        case BlockWord::ON: return parseOn();
        case BlockWord::MAP: return parseMapOn();
    }
    return error(CompileMessage::UnknownStatement, "unknown construct");  // not reached: every word has its case
}

// assignment -> target '=' expr [(AFTER | AT | '@') expr [',' expr]] {',' assignment}
bool Compiler::parseAssignment() {
    for (;;) {
        const int32_t line = current().line;
        ExprPtr target = parseTarget();
        // A null target means parseTarget has already reported the error, so only the failure is
        // passed on.
        if (!target || !expectOperator("=")) return false;
        ExprPtr value = parseExpression();
        if (!value) return false;
        // The class is read now because target is moved into the instruction just below and is
        // null from then on.
        const VarClass cls = program.variables[target->var].cls;
        // Emitted only once both sides have parsed, so a failure in either leaves no half-filled
        // instruction. The timing is added later through the index at.
        const int32_t at = emit(Instr::Assign, line);
        program.code[at].target = std::move(target);
        program.code[at].expr1 = std::move(value);

        const bool after = isWord(Keyword::AFTER);
        if (after || isWord(Keyword::AT) || isOperator("@")) {
            // Timing is refused for ordinary variables; the class of the target decides, not the
            // value assigned.
            if (cls != VarClass::Pin && cls != VarClass::Node)
                return error(CompileMessage::TimingOnVariable,
                             "AFTER / AT can only be used when assigning a PIN or NODE");
            advance();
            ExprPtr time = parseExpression();
            if (!time) return false;
            // AFTER stores a relative time, while AT and '@' both store an absolute one.
            program.code[at].timing = after ? TimingMode::Relative : TimingMode::Absolute;
            program.code[at].expr2 = std::move(time);
            // A second AFTER value, unless the comma starts the next assignment.
            const bool nextAssignment = peek(1).kind == TokenKind::Word && peek(2).kind == TokenKind::Operator &&
                                        (peek(2).text == "=" || peek(2).text == "[");
            // With the cursor on the comma, the two tokens after it decide. In "P = 1 AFTER 5, 7"
            // the 7 becomes expr3; in "P = 1 AFTER 5, Q = 0" the Q and "=" mark a new assignment.
            // A name followed by "[" is also read as a new target, so a second time cannot begin
            // that way. Nodes and absolute times take no second value, so their comma goes to the
            // loop.
            if (after && cls == VarClass::Pin && isOperator(",") && !nextAssignment) {
                advance();
                ExprPtr second = parseExpression();
                if (!second) return false;
                program.code[at].expr3 = std::move(second);
            }
        }

        // A comma still unread here starts another assignment, which becomes an instruction of its
        // own with its own line.
        if (!isOperator(",")) return true;
        advance();
    }
}

// target -> name [ '[' expr ['..' expr] ']' ]
ExprPtr Compiler::parseTarget() {
    // Every failure in this method reports its error before returning null, so callers need not
    // add one.
    if (current().kind != TokenKind::Word) {
        error(CompileMessage::VariableExpected, "variable expected, found " + describeToken());
        return nullptr;
    }
    const std::string_view name = current().text;
    const int32_t index = findName(name);
    // A negative index means the name is not known; the message then distinguishes a misplaced
    // keyword from an undeclared name.
    if (index < 0) {
        error(CompileMessage::UnknownStatement,
              (isKeyword(name) ? "unexpected keyword " : "unknown statement or undeclared variable ") +
              std::string(name));
        return nullptr;
    }
    const Variable& v = program.variables[index];
    // Classes the script can only read are refused here, before the name is consumed; the rest
    // pass through default.
    switch (v.cls) {
        case VarClass::Constant:
        case VarClass::EventId:
        case VarClass::Time:
        case VarClass::Random:
        case VarClass::TdScale:
        case VarClass::DateField:
            error(CompileMessage::NotAssignable, std::string(name) + " cannot be assigned");
            return nullptr;
        case VarClass::Control:
            error(CompileMessage::ControlAssigned,
                  std::string(name) + " is a CONTROL: its value comes from the part's buttons and cannot be assigned");
            return nullptr;
        case VarClass::Power:
            error(CompileMessage::PowerPinAssigned,
                  std::string(name) + " is a POWER pin (shown on the part only) and cannot be assigned");
            return nullptr;
        case VarClass::Node:
            // A node item is assignable only if it has an output entry. An input or a sense has
            // none, and the message shows the declaration that would make one.
            if (v.output < 0) {
                const std::string n(name);
                error(CompileMessage::AnalogueInputAssigned,
                      "analogue input " + n + " cannot be assigned (declare outputs as NODE V(" + n + "))");
                return nullptr;
            }
            break;
        default:
            break;
    }
    // Properties are writable only while mapDepth is above zero, which means inside MAP ON.
    if (v.isProperty && mapDepth == 0) {
        error(CompileMessage::PropertyAssigned,
              "property " + std::string(name) + " can only be assigned inside MAP ON");
        return nullptr;
    }
    advance();
    ExprPtr target = varRef(index);
    if (!parseIndexSuffix(*target)) return nullptr;
    // Whether the target is a part of a string is known only after the suffix has been parsed, so
    // this check cannot join the ones above.
    if (target->isCount) {
        error(CompileMessage::StringPartAssigned, "cannot assign to a part of a string");
        return nullptr;
    }
    return target;
}

}  // namespace velmo
