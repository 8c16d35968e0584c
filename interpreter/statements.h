// Execution of the statement kinds that do more than move the program
// counter. Each returns false after reporting a run-time error.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/evaluate.h"
#include "interpreter/runtime.h"
#include "program/instruction.h"

namespace velmo {

// A number statement `s` takes, its expression k + 1 (`node`: expr1, expr2
// or expr3): from its cell when the statement's instructions `q` computed
// it, else evaluated now. False after reporting an error.
inline bool numberArgument(Runtime& rt, const Instruction& q, int k, const Expr& node, double& x) {
    if ((q.computed >> k & 1) == 0) return numberOf(rt, node, x);
    const CellOffset cells[] = {q.left, q.right, q.third};
    x = numberAt(rt.cells.data(), cells[k]);
    return true;
}

// Control flow: handler heads, SWITCH and MAP ON set rt.pc; a condition
// and NEXT tell the loop whether to go to s.jumpTo (`jumps`), and evaluate
// a value that is no cell's own into `scratch`.
// IF, WHILE, UNTIL on a value that is not a plain number: a string holds
// when it is not empty. In line, as the loop's every such test takes it.
inline bool runCondition(Runtime& rt, const Instr& s, Value& scratch, bool& jumps) {
    Operand condition;
    if (!evaluateOperand(rt, *s.expr1, condition, scratch)) return false;
    jumps = !(condition.value != nullptr ? isTrue(*condition.value) : condition.number != 0);
    return true;
}
bool runNext(Runtime& rt, const Instr& s, const Instruction& q, bool& jumps);
bool runOnEvent(Runtime& rt, const Instr& s, const Instruction& q);
bool runSwitch(Runtime& rt, const Instr& s, const Instruction& q);
void runMapOn(Runtime& rt, const Instr& s);

// Timing: assignments with AFTER / AT, CALLBACK and TIMER, WAIT and SLEEP.
// Those given the statement's instructions `q` take the numbers computed
// there (numberArgument).
bool runAssign(Runtime& rt, const Instr& s, const Instruction& q);
bool runSchedule(Runtime& rt, const Instr& s, const Instruction& q);
bool runWait(Runtime& rt, const Instr& s, const Instruction& q);
bool runSleep(Runtime& rt, const Instr& s, const Instruction& q);

// Input and output: PRINT, READ, SEND, SEED, ABORT.
bool runPrint(Runtime& rt, const Instr& s);
// PRINT by items, into `text`, the statement's so far: a text item is
// checked against the string limit with the open line and charged before
// the next item is evaluated, a number item is its text; endPrint puts
// `text` onto the open line (leaving `text` empty) and logs the line
// unless the statement leaves it open.
bool printText(Runtime& rt, const Instr& s, std::string& text, std::string_view item);
inline bool printValue(Runtime& rt, const Instr& s, std::string& text, const Value& item) {
    if (item.isString) return printText(rt, s, text, item.text);
    appendNumber(text, item.number);
    return true;
}
bool endPrint(Runtime& rt, const Instr& s, std::string& text);
bool runRead(Runtime& rt, const Instr& s);
bool runSend(Runtime& rt, const Instr& s);
bool runSeed(Runtime& rt, const Instr& s, const Instruction& q);
// ABORT always fails the run: with its own message or its operand's error.
void runAbort(Runtime& rt, const Instr& s, const Instruction& q);

// The id of the event being delivered: EVTID's cell, truncated.
int64_t currentEvent(const Runtime& rt);

}  // namespace velmo
