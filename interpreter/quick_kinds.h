// What the preparation of quick statements asks of their kinds.
#pragma once

#include "interpreter/numeric_code.h"
#include "program/quick_statement.h"

namespace velmo {

// The offsets of the forms of one double operator from its Test##op (see
// VELMO_QUICK_OPERATOR_KINDS).
inline constexpr int kLoopForm = 2;
inline constexpr int kStoreForm = 4;

// The Test##op of the operator numeric step `kind` applies, in any of its
// six forms, and the form's number (NumericStep::name + form is `kind`);
// false for every other step.
inline bool operatorOf(NumericStep::Kind kind, QuickStatement::Kind& test, int& form) {
    switch (kind) {
#define VELMO_OPERATOR_FORMS(name, expression)                                                  \
    case NumericStep::name:                                                                     \
    case NumericStep::name##Constant:                                                           \
    case NumericStep::name##Cell:                                                               \
    case NumericStep::name##CellConstant:                                                       \
    case NumericStep::name##ConstantCell:                                                       \
    case NumericStep::name##LeftCell:                                                           \
        test = QuickStatement::Test##name;                                                      \
        form = kind - NumericStep::name;                                                        \
        return true;
        VELMO_DOUBLE_OPERATORS(VELMO_OPERATOR_FORMS)
#undef VELMO_OPERATOR_FORMS
    default: return false;
    }
}

inline QuickStatement::Kind offset(QuickStatement::Kind kind, int by) { return static_cast<QuickStatement::Kind>(kind + by); }

inline bool isTest(QuickStatement::Kind kind) {
    switch (kind) {
#define VELMO_TEST_KINDS(name, expression)                            \
    case QuickStatement::Test##name:                                  \
    case QuickStatement::Test##name##Constant: return true;
        VELMO_DOUBLE_OPERATORS(VELMO_TEST_KINDS)
#undef VELMO_TEST_KINDS
    default: return false;
    }
}

// The Test##op of a Store##op (with a cell or a number on the right).
inline bool storeToTest(QuickStatement::Kind kind, QuickStatement::Kind& test) {
    switch (kind) {
#define VELMO_STORE_TESTS(name, expression)                                                   \
    case QuickStatement::Store##name: test = QuickStatement::Test##name; return true;         \
    case QuickStatement::Store##name##Constant: test = QuickStatement::Test##name##Constant; return true;
        VELMO_DOUBLE_OPERATORS(VELMO_STORE_TESTS)
#undef VELMO_STORE_TESTS
    default: return false;
    }
}

// Whether `jumpTo` of the kind names a statement.
inline bool jumps(QuickStatement::Kind kind) {
    switch (kind) {
#define VELMO_LOOP_KINDS(name, expression) case QuickStatement::Loop##name: case QuickStatement::Loop##name##Constant:
        VELMO_DOUBLE_OPERATORS(VELMO_LOOP_KINDS)
#undef VELMO_LOOP_KINDS
    case QuickStatement::Jump:
    case QuickStatement::TestCode:
    case QuickStatement::Next:
    case QuickStatement::NextConstant:
    case QuickStatement::NextUp:
    case QuickStatement::NextUpConstant:
    case QuickStatement::TestText: return true;
    default: return isTest(kind);
    }
}

// Whether the loop may go on from a quick statement of the kind other than
// to the next: the end of a block.
inline bool endsBlock(QuickStatement::Kind kind) {
    switch (kind) {
    case QuickStatement::Leave:
    case QuickStatement::General:
    case QuickStatement::Switch: return true;
    default: return jumps(kind);
    }
}

}  // namespace velmo
