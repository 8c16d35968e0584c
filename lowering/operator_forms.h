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

}  // namespace velmo
