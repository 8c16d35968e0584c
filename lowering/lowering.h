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

// The opcode that runs a statement of `kind` by the function of its kind.
inline Instruction::Opcode statementOpcode(Instr::Kind kind) {
    switch (kind) {
    case Instr::Jump: return Instruction::Jump;
    case Instr::JumpIfFalse: return Instruction::If;
    case Instr::ForNext: return Instruction::NextAny;
    case Instr::End: return Instruction::End;
    case Instr::Assign: return Instruction::Assign;
    case Instr::OnEvent: return Instruction::OnEvent;
    case Instr::Callback: return Instruction::Callback;
    case Instr::Timer: return Instruction::Timer;
    case Instr::Print: return Instruction::Print;
    case Instr::Wait: return Instruction::Wait;
    case Instr::Sleep: return Instruction::Sleep;
    case Instr::Read: return Instruction::Read;
    case Instr::Restore: return Instruction::Restore;
    case Instr::Seed: return Instruction::Seed;
    case Instr::Abort: return Instruction::Abort;
    case Instr::Switch: return Instruction::SwitchValue;
    case Instr::MapOn: return Instruction::MapOn;
    case Instr::Send: return Instruction::Send;
    }
    return Instruction::Leave;
}

// The one instruction that runs statement `s` from its trees, by the
// function of its kind.
Instruction statementInstruction(const Instr& s);

// Program::instructions and Program::statementStart from the instructions
// of each statement, `forms[k]` those of statement k, whose jumps name
// statements.
void layOutInstructions(Program& program, std::vector<StatementCode> forms);

}  // namespace velmo
