// Event handlers (ON BOOT / EVENT / TIMER), MAP ON sections, timers and
// callbacks, WAIT and SLEEP, PRINT and SEND, and the DATA list. Handlers are
// laid out inline: each head falls into its body when the event matches and
// jumps past it otherwise.
#include <utility>

#include "frontend/compiler.h"
#include "program/events.h"
#include "program/variable_table.h"

namespace velmo {

bool Compiler::parseHandlerStatement(HandlerWord word) {
    const int32_t line = current().line;
    switch (word) {
        case HandlerWord::CALLBACK:
        case HandlerWord::TIMER: {
            const Instr::Kind kind = word == HandlerWord::TIMER ? Instr::Timer : Instr::Callback;
            advance();
            return parseTimerArgs(emit(kind, line));
        }
        case HandlerWord::PRINT: return parsePrint();
        case HandlerWord::SEND: return parseSend();
        case HandlerWord::WAIT: return parseWait();
        case HandlerWord::SLEEP: return parseSleep();
        case HandlerWord::DATA: return parseData();
        case HandlerWord::READ: return parseRead();
        case HandlerWord::SEED: return parseRequiredExpression(Instr::Seed);
        case HandlerWord::ABORT: return parseRequiredExpression(Instr::Abort);
        case HandlerWord::RESTORE:
            advance();
            emit(Instr::Restore, line);
            return true;
    }
    return error(CompileMessage::UnknownStatement, "unknown statement");  // not reached: every word has its case
}

// timer args -> [id] (AFTER | AT) expr [EVERY expr]
bool Compiler::parseTimerArgs(int32_t index) {
    if (!isWord(Keyword::AFTER) && !isWord(Keyword::AT)) {
        ExprPtr id = parseExpression();
        if (!id) return false;
        program.code[index].expr1 = std::move(id);
    }
    if (!isWord(Keyword::AFTER) && !isWord(Keyword::AT))
        return error(CompileMessage::AfterOrAtExpected, "AFTER or AT expected, found " + describeToken());
    program.code[index].timing = isWord(Keyword::AFTER) ? TimingMode::Relative : TimingMode::Absolute;
    advance();
    ExprPtr time = parseExpression();
    if (!time) return false;
    program.code[index].expr2 = std::move(time);
    if (isWord(Keyword::EVERY)) {
        advance();
        ExprPtr period = parseExpression();
        if (!period) return false;
        program.code[index].expr3 = std::move(period);
    }
    return true;
}

// ON BOOT block ENDON
// ON EVENT [expr] block ENDON
// ON TIMER [expr] (AFTER | AT) expr [EVERY expr] block ENDON
bool Compiler::parseOn() {
    const int32_t line = current().line;
    advance();
    int32_t head = -1;
    if (isWord(Keyword::BOOT)) {
        advance();
        head = emit(Instr::OnEvent, line);
        program.code[head].hasConstId = true;
        program.code[head].constId = EventIds::Boot;
    } else if (isWord(Keyword::EVENT)) {
        advance();
        ExprPtr event;
        if (!atStatementEnd()) {
            event = parseExpression();
            if (!event) return false;
        }
        head = emit(Instr::OnEvent, line);
        program.code[head].expr1 = std::move(event);
    } else if (isWord(Keyword::TIMER)) {
        advance();
        int32_t timer = emit(Instr::Timer, line);
        if (!parseTimerArgs(timer)) return false;
        head = emit(Instr::OnEvent, line);
        if (program.code[timer].expr1) {
            // The id is evaluated once into a hidden variable that the timer
            // and the handler head both read; the Assign goes in front of
            // the timer, so a label placed before ON TIMER lands on it.
            const int32_t hidden = createVariable(program, "$ID" + std::to_string(hiddenIdCount++), VarClass::Int);
            program.variables[hidden].builtin = true;
            Instr assign;
            assign.kind = Instr::Assign;
            assign.line = line;
            assign.target = varRef(hidden);
            assign.expr1 = std::move(program.code[timer].expr1);
            program.code[timer].expr1 = varRef(hidden);
            program.code[head].expr1 = varRef(hidden);
            program.code.insert(program.code.begin() + timer, std::move(assign));
            ++timer;
            ++head;
        } else {
            const int32_t id = nextTimerId--;
            onTimerIds.emplace_back(id, line);
            for (int32_t at : {timer, head}) {
                program.code[at].hasConstId = true;
                program.code[at].constId = id;
            }
        }
    } else {
        return error(CompileMessage::HandlerKindExpected, "BOOT, EVENT or TIMER expected after ON");
    }
    if (!parseBlock({Keyword::ENDON}) || !closeBlock(Keyword::ENDON, "ON")) return false;
    program.code[head].jumpTo = statementCount();
    return true;
}

// MAP ON name {CASE label ':' block | DEFAULT ':' block} (ENDMAP | END MAP)
bool Compiler::parseMapOn() {
    const int32_t line = current().line;
    advance();
    if (!expectWord(Keyword::ON)) return false;
    if (current().kind != TokenKind::Word)
        return error(CompileMessage::MapPropertyExpected, "property name expected after MAP ON");
    const std::string name(current().text);
    const int32_t var = findName(name);
    const std::string property = var >= 0 && program.variables[var].isProperty ? program.variables[var].pinName
                                                                          : boundName(name);
    advance();
    const int32_t head = emit(Instr::MapOn, line);
    program.code[head].propertyName = property;
    ++mapDepth;
    if (!parseCaseSections(head, true)) return false;
    --mapDepth;
    return true;
}

// PRINT [expr {(',' | ';') expr} [',' | ';']]
bool Compiler::parsePrint() {
    const int32_t print = emit(Instr::Print, current().line);
    advance();
    // ELSE ends the item list so that a one-line IF can go on.
    while (!atStatementEnd() && !isWord(Keyword::ELSE)) {
        ExprPtr item = parseExpression();
        if (!item) return false;
        program.code[print].items.push_back(std::move(item));
        if (!isOperator(",") && !isOperator(";")) {
            program.code[print].separators.push_back(0);
            break;
        }
        program.code[print].separators.push_back(current().text[0]);
        advance();
    }
    return true;
}

// SEND expr {(',' | ';') expr}
bool Compiler::parseSend() {
    const int32_t send = emit(Instr::Send, current().line);
    advance();
    for (;;) {
        ExprPtr item = parseExpression();
        if (!item) return false;
        program.code[send].items.push_back(std::move(item));
        if (!isOperator(",") && !isOperator(";")) return true;
        advance();
    }
}

// WAIT [expr]
bool Compiler::parseWait() {
    const int32_t wait = emit(Instr::Wait, current().line);
    advance();
    // A bare WAIT may be followed by the rest of a one-line IF or WHILE, or
    // by the UNTIL of a REPEAT.
    if (atStatementEnd() || isWord(Keyword::ELSE) || isWord(Keyword::WEND) || isWord(Keyword::UNTIL)) return true;
    program.code[wait].expr1 = parseExpression();
    return program.code[wait].expr1 != nullptr;
}

// SLEEP [expr] (FOR | UNTIL) expr
bool Compiler::parseSleep() {
    const int32_t sleep = emit(Instr::Sleep, current().line);
    advance();
    if (!isWord(Keyword::FOR) && !isWord(Keyword::UNTIL)) {
        program.code[sleep].expr1 = parseExpression();
        if (!program.code[sleep].expr1) return false;
    }
    if (!isWord(Keyword::FOR) && !isWord(Keyword::UNTIL))
        return error(CompileMessage::SleepFormExpected, "FOR or UNTIL expected after SLEEP");
    program.code[sleep].timing = isWord(Keyword::FOR) ? TimingMode::Relative : TimingMode::Absolute;
    advance();
    program.code[sleep].expr2 = parseExpression();
    return program.code[sleep].expr2 != nullptr;
}

// DATA expr {',' expr} | DATA REPEAT
// The items belong to the script as a whole, wherever the statement stands.
bool Compiler::parseData() {
    advance();
    if (isWord(Keyword::REPEAT)) {
        advance();
        program.dataRepeat = true;
        return true;
    }
    for (;;) {
        ExprPtr item = parseExpression();
        if (!item) return false;
        program.dataItems.push_back(std::move(item));
        if (!isOperator(",")) return true;
        advance();
    }
}

// READ target {',' target}
bool Compiler::parseRead() {
    const int32_t read = emit(Instr::Read, current().line);
    advance();
    for (;;) {
        ExprPtr target = parseTarget();
        if (!target) return false;
        program.code[read].items.push_back(std::move(target));
        if (!isOperator(",")) return true;
        advance();
    }
}

// SEED expr | ABORT expr
bool Compiler::parseRequiredExpression(Instr::Kind kind) {
    const int32_t at = emit(kind, current().line);
    advance();
    program.code[at].expr1 = parseExpression();
    return program.code[at].expr1 != nullptr;
}

}  // namespace velmo
