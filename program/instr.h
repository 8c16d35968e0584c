// One compiled statement. A script is a flat vector of these; control
// structures are jumps between indices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "program/expr.h"

namespace velmo {

struct NumericCode;  // interpreter/numeric_code.h

struct Instr {
    enum Kind : int32_t {
        Assign = 0,       // target = expr1 [AFTER/AT expr2 [, expr3]]
        Jump = 1,         // continue at jumpTo
        JumpIfFalse = 2,  // continue at jumpTo when expr1 is false
        OnEvent = 3,      // handler head: fall in when the event matches
        ForNext = 4,      // NEXT: step target, loop to jumpTo while within expr1
        Callback = 5,     // CALLBACK [id] AFTER/AT expr2 [EVERY expr3]
        Timer = 6,        // TIMER ...: as Callback, skipped while the id is armed
        Print = 7,        // PRINT items
        End = 8,          // END, STOP
        Wait = 9,         // WAIT [expr1]
        Sleep = 10,       // SLEEP [expr1] FOR/UNTIL expr2
        Read = 11,        // READ targets
        Restore = 12,     // RESTORE
        Seed = 13,        // SEED expr1
        Abort = 14,       // ABORT expr1
        Switch = 15,      // SWITCH expr1 with CASE items
        MapOn = 16,       // MAP ON property: branch by the property text at boot
        Send = 17,        // SEND items on the UART
    };

    int32_t kind = End;
    int32_t line = 0;                  // source line, quoted by run-time messages
    ExprPtr target;                    // Assign, ForNext: the target reference
    ExprPtr expr1;
    ExprPtr expr2;
    ExprPtr expr3;
    int32_t timing = 0;                // 0 none, 1 AFTER / FOR, 2 AT / UNTIL
    int32_t jumpTo = -1;               // statement index to continue at
    bool hasConstId = false;           // the id is constId, not expr1
    int32_t constId = 0;
    std::vector<ExprPtr> items;        // PRINT items, READ targets, CASE values, SEND items
    std::vector<char> separators;      // PRINT: ',' ';' or 0 after each item
    std::vector<std::string> caseTexts;   // MAP ON: CASE labels (upper case)
    std::vector<int32_t> caseTargets;     // SWITCH / MAP ON: body index of each CASE
    int32_t defaultTarget = -1;        // SWITCH / MAP ON: DEFAULT body, -1 none
    std::string propertyName;          // MAP ON: the part property that selects
    // Set by the interpreter before the first run on an assignment of a
    // numeric value to one INT or FLOAT array element: index, value and
    // store as one numeric code. Null on every other statement.
    std::shared_ptr<const NumericCode> numericCode;
    // Set the same way on ForNext: the stepped value must be truncated (an
    // INT loop variable with a step that need not be whole).
    bool stepTruncates = true;
};

}  // namespace velmo
