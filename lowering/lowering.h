// The lowering: once, when a program is compiled, its statement trees
// become the statement loop's instructions (Program::instructions) and the
// numeric subtrees that the general form of a statement evaluates get
// their numeric code. Nothing here runs a script.
#pragma once

#include <vector>

#include "program/program.h"

namespace velmo {

// One statement's instructions.
using StatementCode = std::vector<Instruction>;

// Gives numeric code to the largest numeric subtrees of every expression of
// the program.
void prepareNumericCode(Program& program);

// Lowers every statement, after its numeric code is made, and the numeric
// subtrees of those that walk their trees.
void lowerStatements(Program& program);

// Program::instructions and Program::statementStart from the instructions
// of each statement, `forms[k]` those of statement k, whose jumps name
// statements.
void layOutInstructions(Program& program, std::vector<StatementCode> forms);

}  // namespace velmo
