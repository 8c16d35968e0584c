// The lowering: once, when a program is compiled, its statement trees
// become the statement loop's instructions (Program::instructions), and so
// do the numeric subtrees that the general form of a statement evaluates.
// Nothing here runs a script.
#pragma once

#include <vector>

#include "program/program.h"

namespace velmo {

// One statement's instructions.
using StatementCode = std::vector<Instruction>;

// Lowers every statement, and the largest numeric subtrees of those that
// walk their trees. Without numeric code, every expression walks its tree
// (the tests' reference run).
void lowerStatements(Program& program, bool withNumericCode = true);

// The one instruction that runs statement `s` from its trees, by the
// function of its kind.
Instruction statementInstruction(const Instr& s);

// Program::instructions and Program::statementStart from the instructions
// of each statement, `forms[k]` those of statement k, whose jumps name
// statements.
void layOutInstructions(Program& program, std::vector<StatementCode> forms);

}  // namespace velmo
