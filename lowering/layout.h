// The last steps of the lowering: the statements closed by the Leave, and
// the jumps made the loop's.
#pragma once

#include "program/program.h"

namespace velmo {

// Program::instructions holds each statement's instructions from where
// Program::statementStart says: numbers them by statement and ends them
// with the Leave. Expressions' instructions may follow the Leave.
void closeStatements(Program& program);

// Makes every jump the loop's (a distance in bytes: jumps named statements,
// or instructions of their statement, until here), fuses jumps with the
// tests they reach and counts the straight lines.
void linkInstructions(Program& program);

}  // namespace velmo
