// The opcodes of the double operators, as the lowering reaches them from
// numeric code's operator steps.
#pragma once

#include "lowering/numeric_code.h"
#include "program/instruction.h"

namespace velmo {

// The offsets of the forms of one double operator from its Test##op (see
// VELMO_OPERATOR_OPCODES).
inline constexpr int kLoopForm = 2;
inline constexpr int kStoreForm = 4;

// The Test##op of the operator numeric step `kind` applies, in any of its
// six forms, and the form's number (NumericStep::name + form is `kind`);
// false for every other step.
inline bool operatorOf(NumericStep::Kind kind, Instruction::Opcode& test, int& form) {
    switch (kind) {
#define VELMO_OPERATOR_FORMS(name, expression)                                                  \
    case NumericStep::name:                                                                     \
    case NumericStep::name##Constant:                                                           \
    case NumericStep::name##Cell:                                                               \
    case NumericStep::name##CellConstant:                                                       \
    case NumericStep::name##ConstantCell:                                                       \
    case NumericStep::name##LeftCell:                                                           \
        test = Instruction::Test##name;                                                      \
        form = kind - NumericStep::name;                                                        \
        return true;
        VELMO_DOUBLE_OPERATORS(VELMO_OPERATOR_FORMS)
#undef VELMO_OPERATOR_FORMS
    default: return false;
    }
}

inline Instruction::Opcode offset(Instruction::Opcode kind, int by) { return static_cast<Instruction::Opcode>(kind + by); }

inline bool isTest(Instruction::Opcode kind) {
    switch (kind) {
#define VELMO_TEST_KINDS(name, expression)                            \
    case Instruction::Test##name:                                  \
    case Instruction::Test##name##Constant: return true;
        VELMO_DOUBLE_OPERATORS(VELMO_TEST_KINDS)
#undef VELMO_TEST_KINDS
    default: return false;
    }
}

// The Test##op of a Store##op (with a cell or a number on the right).
inline bool storeToTest(Instruction::Opcode kind, Instruction::Opcode& test) {
    switch (kind) {
#define VELMO_STORE_TESTS(name, expression)                                                   \
    case Instruction::Store##name: test = Instruction::Test##name; return true;         \
    case Instruction::Store##name##Constant: test = Instruction::Test##name##Constant; return true;
        VELMO_DOUBLE_OPERATORS(VELMO_STORE_TESTS)
#undef VELMO_STORE_TESTS
    default: return false;
    }
}

// Store##op, Store##op##Constant and Store##op##ConstantLeft.
inline bool isPlainStore(Instruction::Opcode kind) {
    switch (kind) {
#define VELMO_PLAIN_STORES(name, expression) \
    case Instruction::Store##name:        \
    case Instruction::Store##name##Constant: \
    case Instruction::Store##name##ConstantLeft: return true;
        VELMO_DOUBLE_OPERATORS(VELMO_PLAIN_STORES)
#undef VELMO_PLAIN_STORES
    default: return false;
    }
}

// Store##op##Constant: the right operand is `number`.
inline bool isConstantRight(Instruction::Opcode kind) {
    switch (kind) {
#define VELMO_CONSTANT_RIGHT(name, expression) case Instruction::Store##name##Constant: return true;
        VELMO_DOUBLE_OPERATORS(VELMO_CONSTANT_RIGHT)
#undef VELMO_CONSTANT_RIGHT
    default: return false;
    }
}

// Store##op##ConstantLeft: the left operand is `number`.
inline bool isConstantLeft(Instruction::Opcode kind) {
    switch (kind) {
#define VELMO_CONSTANT_LEFT(name, expression) case Instruction::Store##name##ConstantLeft: return true;
        VELMO_DOUBLE_OPERATORS(VELMO_CONSTANT_LEFT)
#undef VELMO_CONSTANT_LEFT
    default: return false;
    }
}

// The opcodes that may hand the value they store on to the next
// instruction (the loop's VELMO_MADE).
inline bool handsValueOn(Instruction::Opcode kind) {
    switch (kind) {
#define VELMO_STORE_KINDS(name, expression)                                                       \
    case Instruction::Store##name:                                                             \
    case Instruction::Store##name##Constant:                                                   \
    case Instruction::Store##name##ConstantLeft:                                               \
    case Instruction::Store##name##Previous:                                                   \
    case Instruction::Store##name##PreviousConstant:                                           \
    case Instruction::Store##name##CellPrevious:
        VELMO_DOUBLE_OPERATORS(VELMO_STORE_KINDS)
#undef VELMO_STORE_KINDS
    case Instruction::Divide:
    case Instruction::DivideConstant:
    case Instruction::DivideByCell:
    case Instruction::Remainder:
    case Instruction::ReadElement: return true;
    default: return false;
    }
}

// The form of Store##op or Test##op `q`, with a cell or a number on the
// right, that reads its left operand (or a store its right, the
// CellPrevious form) from the value the instruction before made, which it
// stored at `made`; false when `q` reads neither from there.
inline bool previousForm(const Instruction& q, CellOffset made, Instruction::Opcode& form) {
    switch (q.kind) {
#define VELMO_PREVIOUS_FORMS(name, expression)                                                      \
    case Instruction::Store##name:                                                               \
        if (q.left == made) form = Instruction::Store##name##Previous;                            \
        else if (q.right == made) form = Instruction::Store##name##CellPrevious;                  \
        else return false;                                                                        \
        return true;                                                                              \
    case Instruction::Store##name##Constant:                                                     \
        if (q.left != made) return false;                                                         \
        form = Instruction::Store##name##PreviousConstant;                                        \
        return true;                                                                              \
    case Instruction::Test##name:                                                                \
        if (q.left != made) return false;                                                         \
        form = Instruction::Test##name##Previous;                                                 \
        return true;                                                                              \
    case Instruction::Test##name##Constant:                                                      \
        if (q.left != made) return false;                                                         \
        form = Instruction::Test##name##PreviousConstant;                                         \
        return true;
        VELMO_DOUBLE_OPERATORS(VELMO_PREVIOUS_FORMS)
#undef VELMO_PREVIOUS_FORMS
    default: return false;
    }
}

}  // namespace velmo
