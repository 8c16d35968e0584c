// One compiled statement. A script is a flat vector of these; control
// structures are jumps between indices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "program/expr.h"

namespace velmo {

// The statement kinds. STATEMENT(name, code):
//   Assign       target = expr1 [AFTER/AT expr2 [, expr3]]
//   Jump         continue at jumpTo
//   JumpIfFalse  continue at jumpTo when expr1 is false
//   OnEvent      handler head: fall in when the event matches
//   ForNext      NEXT: step target, loop to jumpTo while within expr1
//   Callback     CALLBACK [id] AFTER/AT expr2 [EVERY expr3]
//   Timer        TIMER ...: as Callback, skipped while the id is armed
//   Print        PRINT items
//   End          END, STOP
//   Wait         WAIT [expr1]
//   Sleep        SLEEP [expr1] FOR/UNTIL expr2
//   Read         READ targets
//   Restore      RESTORE
//   Seed         SEED expr1
//   Abort        ABORT expr1
//   Switch       SWITCH expr1 with CASE items
//   MapOn        MAP ON property: branch by the property text at boot
//   Send         SEND items on the UART
#define VELMO_STATEMENT_KINDS(STATEMENT)                                                          \
    STATEMENT(Assign, 0) STATEMENT(Jump, 1) STATEMENT(JumpIfFalse, 2) STATEMENT(OnEvent, 3)       \
    STATEMENT(ForNext, 4) STATEMENT(Callback, 5) STATEMENT(Timer, 6) STATEMENT(Print, 7)          \
    STATEMENT(End, 8) STATEMENT(Wait, 9) STATEMENT(Sleep, 10) STATEMENT(Read, 11)                 \
    STATEMENT(Restore, 12) STATEMENT(Seed, 13) STATEMENT(Abort, 14) STATEMENT(Switch, 15)         \
    STATEMENT(MapOn, 16) STATEMENT(Send, 17)

// When a timed statement takes effect.
enum class TimingMode : uint8_t {
    None = 0,
    Relative = 1,   // AFTER, SLEEP ... FOR
    Absolute = 2,   // AT, SLEEP ... UNTIL
};

// The fields go largest last and the small ones share words: a script has
// about one record a line.
struct Instr {
    enum class Kind : uint8_t {
#define VELMO_STATEMENT_ENUM(name, code) name = code,
        VELMO_STATEMENT_KINDS(VELMO_STATEMENT_ENUM)
#undef VELMO_STATEMENT_ENUM
    };
    using enum Kind;

    // The kind's name, as listings show it.
    static const char* kindName(Kind kind) {
        switch (kind) {
#define VELMO_STATEMENT_NAME(name, code) \
    case name: return #name;
            VELMO_STATEMENT_KINDS(VELMO_STATEMENT_NAME)
#undef VELMO_STATEMENT_NAME
        }
        return "?";
    }

    Kind kind = End;
    bool hasConstId = false;           // the id is constId, not expr1
    // Set when the program is lowered, on ForNext: the stepped value must
    // be truncated (an INT loop variable with a step that need not be
    // whole).
    bool stepTruncates = true;
    TimingMode timing = TimingMode::None;
    int32_t line = 0;                  // source line, quoted by run-time messages
    int32_t jumpTo = -1;               // statement index to continue at
    int32_t constId = 0;
    int32_t defaultTarget = -1;        // SWITCH / MAP ON: DEFAULT body, -1 none
    ExprPtr target;                    // Assign, ForNext: the target reference
    ExprPtr expr1;
    ExprPtr expr2;
    ExprPtr expr3;
    std::vector<ExprPtr> items;        // PRINT items, READ targets, CASE values, SEND items
    std::vector<char> separators;      // PRINT: ',' ';' or 0 after each item
    std::vector<std::string> caseTexts;   // MAP ON: CASE labels (upper case)
    std::vector<int32_t> caseTargets;     // SWITCH / MAP ON: body index of each CASE
    std::string propertyName;          // MAP ON: the part property that selects
};

}  // namespace velmo
