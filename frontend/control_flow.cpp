// IF, WHILE, REPEAT, FOR, SWITCH, GOTO, BREAK and CONTINUE. Each construct
// becomes a few records of the flat statement list whose jump targets are
// patched as soon as the construct is closed.
#include "frontend/compiler.h"
#include "frontend/lexer.h"

namespace velmo {

namespace {

constexpr Terminators kIfBody = {Keyword::ELIF, Keyword::ELSEIF, Keyword::ELSE, Keyword::ENDIF};
constexpr Terminators kElseBody = {Keyword::ENDIF};

}  // namespace

int32_t Compiler::emitTest(ExprPtr condition, int32_t line) {
    const int32_t test = emit(Instr::JumpIfFalse, line);
    program.code[test].expr1 = std::move(condition);
    return test;
}

void Compiler::closeLoop(int32_t continueTarget) {
    patch(loopStack.back().breaks, statementCount());
    patch(loopStack.back().continues, continueTarget);
    loopStack.pop_back();
}

// IF expr [THEN] NL block {(ELIF | ELSEIF) expr [THEN] block} [ELSE block] (ENDIF | END IF)
// IF expr [THEN] stmts {(ELIF | ELSEIF) expr [THEN] stmts} [ELSE stmts] [ENDIF]
bool Compiler::parseIf() {
    const int32_t line = current().line;
    advance();
    ExprPtr condition = parseExpression();
    if (!condition) return false;
    if (isWord(Keyword::THEN)) advance();
    const int32_t test = emitTest(std::move(condition), line);
    return parseIfBranches(test, !atStatementEnd());
}

// The branches after the first condition. In the one-line form every record
// takes the IF's line; in the block form ELIF and ELSE records take their own.
bool Compiler::parseIfBranches(int32_t firstTest, bool oneLine) {
    const int32_t ifLine = program.code[firstTest].line;
    int32_t pendingTest = firstTest;
    std::vector<int32_t> exits;
    auto parseBranch = [&](const Terminators& set) { return oneLine ? parseLine(set) : parseBlock(set); };

    if (!parseBranch(kIfBody)) return false;
    while (isWord(Keyword::ELIF) || isWord(Keyword::ELSEIF)) {
        const int32_t line = oneLine ? ifLine : current().line;
        exits.push_back(emit(Instr::Jump, line));
        program.code[pendingTest].jumpTo = statementCount();
        advance();
        ExprPtr condition = parseExpression();
        if (!condition) return false;
        if (isWord(Keyword::THEN)) advance();
        pendingTest = emitTest(std::move(condition), line);
        if (!parseBranch(kIfBody)) return false;
    }
    if (isWord(Keyword::ELSE)) {
        exits.push_back(emit(Instr::Jump, oneLine ? ifLine : current().line));
        program.code[pendingTest].jumpTo = statementCount();
        pendingTest = -1;
        advance();
        if (!parseBranch(kElseBody)) return false;
    }
    if (oneLine) {
        if (isWord(Keyword::ENDIF)) advance();
    } else if (!closeBlock(Keyword::ENDIF, "IF")) {
        return false;
    }
    if (pendingTest >= 0) program.code[pendingTest].jumpTo = statementCount();
    patch(exits, statementCount());
    return true;
}

// WHILE expr NL block (WEND | ENDWHILE | END WHILE)
// WHILE expr stmts [WEND]
bool Compiler::parseWhile() {
    const int32_t line = current().line;
    advance();
    const int32_t top = statementCount();
    ExprPtr condition = parseExpression();
    if (!condition) return false;
    const int32_t test = emitTest(std::move(condition), line);
    loopStack.push_back(LoopContext{true, {}, {}});
    if (atStatementEnd()) {
        if (!parseBlock({Keyword::WEND, Keyword::ENDWHILE})) return false;
        if (isWord(Keyword::WEND)) advance();
        else if (!closeBlock(Keyword::ENDWHILE, "WHILE")) return false;
    } else {
        if (!parseLine({Keyword::WEND})) return false;
        if (isWord(Keyword::WEND)) advance();
    }
    program.code[emit(Instr::Jump, line)].jumpTo = top;
    program.code[test].jumpTo = statementCount();
    closeLoop(top);
    return true;
}

// REPEAT block UNTIL expr
bool Compiler::parseRepeat() {
    advance();
    const int32_t top = statementCount();
    loopStack.push_back(LoopContext{true, {}, {}});
    if (!parseBlock({Keyword::UNTIL})) return false;
    const int32_t check = statementCount();
    const int32_t untilLine = current().line;
    if (!isWord(Keyword::UNTIL))
        return unclosedError(CompileMessage::UntilExpected, "'UNTIL' expected, found " + describeToken());
    advance();
    ExprPtr condition = parseExpression();
    if (!condition) return false;
    // The body repeats while the condition is false.
    program.code[emitTest(std::move(condition), untilLine)].jumpTo = top;
    closeLoop(check);
    return true;
}

// FOR var = expr TO expr [STEP expr] block NEXT [var]
// The body always runs once: the limit is first compared at NEXT.
bool Compiler::parseFor() {
    const int32_t line = current().line;
    advance();
    if (current().kind != TokenKind::Word) return error(CompileMessage::LoopVariableExpected, "loop variable expected");
    const int32_t var = findName(current().text);
    if (var < 0)
        return error(CompileMessage::UndeclaredVariable, "variable " + std::string(current().text) + " not declared");
    const Variable& v = program.variables[var];
    if (!isNumberScalar(v) || v.isProperty)
        return error(CompileMessage::LoopVariableNotNumber, "FOR loop variable must be an INT or FLOAT variable");
    const std::string varName = v.name;
    advance();

    if (!expectOperator("=")) return false;
    ExprPtr start = parseExpression();
    if (!start || !expectWord(Keyword::TO)) return false;
    ExprPtr limit = parseExpression();
    if (!limit) return false;
    ExprPtr step;
    if (isWord(Keyword::STEP)) {
        advance();
        step = parseExpression();
        if (!step) return false;
    }

    const int32_t init = emit(Instr::Assign, line);
    program.code[init].target = varRef(var);
    program.code[init].expr1 = std::move(start);
    const int32_t top = statementCount();
    loopStack.push_back(LoopContext{true, {}, {}});
    if (!parseBlock({Keyword::NEXT})) return false;
    const int32_t check = statementCount();
    const int32_t nextLine = current().line;
    if (!isWord(Keyword::NEXT))
        return unclosedError(CompileMessage::NextExpected, "'NEXT' expected, found " + describeToken());
    advance();
    // NEXT may name the loop variable; a reserved word after it belongs to
    // the enclosing construct (NEXT ENDIF closes the FOR, then the IF).
    if (current().kind == TokenKind::Word && current().keyword == Keyword::None) {
        if (current().text != varName)
            return error(CompileMessage::NextVariableMismatch, "NEXT " + varName + " expected");
        advance();
    }
    const int32_t next = emit(Instr::ForNext, nextLine);
    program.code[next].target = varRef(var);
    program.code[next].expr1 = std::move(limit);
    program.code[next].expr2 = std::move(step);
    program.code[next].jumpTo = top;
    closeLoop(check);
    return true;
}

// SWITCH expr {CASE expr ':' block | DEFAULT ':' block} (ENDSW | END SW)
bool Compiler::parseSwitch() {
    const int32_t line = current().line;
    advance();
    ExprPtr selector = parseExpression();
    if (!selector) return false;
    const int32_t head = emit(Instr::Switch, line);
    program.code[head].expr1 = std::move(selector);
    return parseCaseSections(head, false);
}

// The CASE / DEFAULT sections of SWITCH (expressions, closed by ENDSW) and of
// MAP ON (text labels, closed by ENDMAP). Bodies follow one another without
// jumps between them: control falls through unless BREAK leaves.
bool Compiler::parseCaseSections(int32_t head, bool textLabels) {
    const Keyword close = textLabels ? Keyword::ENDMAP : Keyword::ENDSW;
    const char* closePart = textLabels ? "MAP" : "SW";
    const Terminators body = {Keyword::CASE, Keyword::DEFAULT, close};
    loopStack.push_back(LoopContext{false, {}, {}});
    for (;;) {
        skipSeparators();
        if (isWord(Keyword::CASE)) {
            if (textLabels) {
                // Only the first word after CASE counts, in upper case.
                std::string label(current().caseLabel);
                for (char& c : label)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                advance();
                while (!atLineEnd() && !isOperator(":")) advance();
                if (!expectOperator(":")) return false;
                program.code[head].caseTexts.push_back(label);
            } else {
                advance();
                ExprPtr value = parseExpression();
                if (!value || !expectOperator(":")) return false;
                program.code[head].items.push_back(std::move(value));
            }
            program.code[head].caseTargets.push_back(statementCount());
            if (!parseBlock(body)) return false;
        } else if (isWord(Keyword::DEFAULT)) {
            advance();
            if (!expectOperator(":")) return false;
            if (program.code[head].defaultTarget != -1)
                return error(CompileMessage::DefaultTwice, "DEFAULT used twice");
            program.code[head].defaultTarget = statementCount();
            if (!parseBlock(body)) return false;
        } else if (atTerminator({close})) {
            closeBlock(close, closePart);
            program.code[head].jumpTo = statementCount();
            patch(loopStack.back().breaks, statementCount());
            loopStack.pop_back();
            return true;
        } else {
            return unclosedError(CompileMessage::CaseExpected,
                                 "CASE, DEFAULT or " + std::string(keywordText(close)) + " expected, found " +
                                 describeToken());
        }
    }
}

// GOTO label   (resolved once the whole script is parsed)
bool Compiler::parseGoto() {
    const int32_t line = current().line;
    advance();
    if (current().kind != TokenKind::Word) return error(CompileMessage::LabelExpected, "label expected after GOTO");
    pendingGotos.push_back(PendingGoto{emit(Instr::Jump, line), std::string(current().text), line});
    advance();
    return true;
}

// BREAK leaves the innermost loop, SWITCH or MAP ON.
bool Compiler::parseBreak() {
    const int32_t line = current().line;
    advance();
    if (loopStack.empty()) return error(CompileMessage::BreakOutsideLoop, "BREAK outside a loop, SWITCH or MAP");
    loopStack.back().breaks.push_back(emit(Instr::Jump, line));
    return true;
}

// CONTINUE goes on with the innermost loop, passing over SWITCH and MAP ON.
bool Compiler::parseContinue() {
    const int32_t line = current().line;
    advance();
    for (auto context = loopStack.rbegin(); context != loopStack.rend(); ++context) {
        if (context->isLoop) {
            context->continues.push_back(emit(Instr::Jump, line));
            return true;
        }
    }
    return error(CompileMessage::ContinueOutsideLoop, "CONTINUE outside a loop");
}

}  // namespace velmo
