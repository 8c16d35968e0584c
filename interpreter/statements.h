// Execution of the statement kinds that do more than move the program
// counter. Each returns false after reporting a run-time error.
#pragma once

#include "interpreter/runtime.h"

namespace velmo {

// Control flow: handler heads, SWITCH and MAP ON set rt.pc (NEXT is run
// by the loop itself).
bool runOnEvent(Runtime& rt, const Instr& s);
bool runSwitch(Runtime& rt, const Instr& s);
void runMapOn(Runtime& rt, const Instr& s);

// Timing: assignments with AFTER / AT, CALLBACK and TIMER, WAIT and SLEEP.
bool runAssign(Runtime& rt, const Instr& s);
bool runSchedule(Runtime& rt, const Instr& s);
bool runWait(Runtime& rt, const Instr& s);
bool runSleep(Runtime& rt, const Instr& s);

// Input and output: PRINT, READ, SEND, SEED, ABORT.
bool runPrint(Runtime& rt, const Instr& s);
bool runRead(Runtime& rt, const Instr& s);
bool runSend(Runtime& rt, const Instr& s);
bool runSeed(Runtime& rt, const Instr& s);
// ABORT always fails the run: with its own message or its operand's error.
void runAbort(Runtime& rt, const Instr& s);

// The id of the event being delivered: EVTID's cell, truncated.
int64_t currentEvent(const Runtime& rt);

}  // namespace velmo
