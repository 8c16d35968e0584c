// Handlers, MAP ON, timers, WAIT / SLEEP, PRINT / SEND and the DATA list:
// their record layouts and messages.
#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/frontend/compile_cases.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

using testing_support::expectListings;
using testing_support::expectMessages;
using testing_support::ListingCase;
using testing_support::MessageCase;

constexpr const char* kDecls = "PIN P\nINT A, B, X\nNPROP F = 1\n";

// A CALLBACK or TIMER naming the id an ON TIMER without an id was given
// fires that block too: a warning names both lines, wherever they stand.
TEST(Handlers, ACallbackSharingAnOnTimerIdIsWarnedOf) {
    Engine engine;
    std::string error;
    ASSERT_TRUE(engine.compile("PIN P\nCALLBACK 16777214 AFTER 1m\nON TIMER AFTER 1m\nENDON\n"
                               "ON TIMER AFTER 2m\n TIMER 16777215 AFTER 1m\nENDON\nCALLBACK 16777213 AFTER 1m\n",
                               error))
        << error;
    EXPECT_EQ(engine.warnings(),
              (std::vector<std::string>{
                  "line 2: CALLBACK id 16777214 is also the id of the ON TIMER of line 5, which it fires too",
                  "line 6: TIMER id 16777215 is also the id of the ON TIMER of line 3, which it fires too"}));
}

// For OnEvent and MapOn, the number after -> is the index of the first record behind the body.
// ENDON and ENDMAP emit nothing, so ON BOOT with one assignment gives ->2, which is the next
// statement's record. When nothing follows, the target equals the number of records, one past the
// last.
TEST(Handlers, Layouts) {
    const ListingCase cases[] = {
        {"ON BOOT\nA = 1\nENDON\nB = 2", "0 OnEvent #-1 ->2\n1 Assign A = 1\n2 Assign B = 2\n"},
        {"ON BOOT\nEND ON", "0 OnEvent #-1 ->1\n"},
        {"ON EVENT\nENDON", "0 OnEvent any ->1\n"},
        {"ON EVENT EI_INPUT\nA = 1\nENDON", "0 OnEvent EI_INPUT ->2\n1 Assign A = 1\n"},
        // Handlers without an id count down from the top of the timer ids.
        {"ON TIMER AFTER 1m EVERY 1m\nA = 1\nENDON\nON TIMER AT 2\nENDON",
         "0 Timer #16777215 AFTER 0.001 EVERY 0.001\n1 OnEvent #16777215 ->3\n2 Assign A = 1\n"
         "3 Timer #16777214 AT 2\n4 OnEvent #16777214 ->5\n"},
        // An id is evaluated once into a hidden variable, ahead of the timer.
        {"ON TIMER 5 AFTER 1m\nA = 1\nENDON\nON TIMER A + 1 AT 2\nENDON",
         "0 Assign $ID0 = 5\n1 Timer $ID0 AFTER 0.001\n2 OnEvent $ID0 ->4\n3 Assign A = 1\n"
         "4 Assign $ID1 = (+ A 1)\n5 Timer $ID1 AT 2\n6 OnEvent $ID1 ->7\n"},
        // A label before such an ON TIMER lands on the Assign.
        {"A = 1\nAGAIN: ON TIMER 5 AFTER 1m\nGOTO AGAIN\nENDON",
         "0 Assign A = 1\n1 Assign $ID0 = 5\n2 Timer $ID0 AFTER 0.001\n3 OnEvent $ID0 ->5\n4 Jump ->1\n"},
        // Handlers open no loop context: BREAK leaves the loop around them.
        {"WHILE A\nON EVENT\nBREAK\nENDON\nWEND",
         "0 JumpIfFalse A ->4\n1 OnEvent any ->3\n2 Jump ->4\n3 Jump ->0\n"},
        {"CALLBACK AFTER 10m", "0 Callback any AFTER 0.01\n"},
        {"CALLBACK 7 AT 2", "0 Callback 7 AT 2\n"},
        {"TIMER 3 AFTER 1m EVERY 2m", "0 Timer 3 AFTER 0.001 EVERY 0.002\n"},
        // MAP ON: text labels in upper case, bodies fall through, BREAK leaves.
        {"MAP ON F\nCASE Fast:\nF = 2 : BREAK\nCASE slow: A = 1\nDEFAULT:\nCASE 10k:\nCASE:\nENDMAP",
         "0 MapOn F 'FAST':1 'SLOW':3 '10K':4 '':4 default:4 ->4\n1 Assign F = 2\n2 Jump ->4\n3 Assign A = 1\n"},
        {"MAP ON F\nCASE a b c:\nIF A THEN F = 3\nEND MAP",
         "0 MapOn F 'A':1 ->3\n1 JumpIfFalse A ->3\n2 Assign F = 3\n"},
        {"PRINT \"A\", B; X", "0 Print \"A\", B; X\n"},
        {"PRINT", "0 Print\n"},
        {"PRINT A;", "0 Print A;\n"},
        {"IF X THEN PRINT \"Y\" ELSE PRINT \"Z\"",
         "0 JumpIfFalse X ->3\n1 Print \"Y\"\n2 Jump ->4\n3 Print \"Z\"\n"},
        {"IF X THEN PRINT ELSE WAIT", "0 JumpIfFalse X ->3\n1 Print\n2 Jump ->4\n3 Wait <none>\n"},
        {"SEND 65, 66; 67", "0 Send 65 66 67\n"},
        {"WAIT\nWAIT EI_INPUT", "0 Wait <none>\n1 Wait EI_INPUT\n"},
        {"WHILE X WAIT WEND", "0 JumpIfFalse X ->3\n1 Wait <none>\n2 Jump ->0\n"},
        {"REPEAT WAIT UNTIL X", "0 Wait <none>\n1 JumpIfFalse X ->0\n"},
        {"SLEEP FOR 10m\nSLEEP EI_INPUT UNTIL 2", "0 Sleep <none> FOR 0.01\n1 Sleep EI_INPUT UNTIL 2\n"},
        {"READ A, B\nRESTORE\nSEED 3\nABORT \"bad\"", "0 Read A B\n1 Restore\n2 Seed 3\n3 Abort \"bad\"\n"},
        // DATA emits nothing wherever it stands.
        {"IF A THEN\nDATA 1\nENDIF\nEND\nDATA 2", "0 JumpIfFalse A ->1\n1 End\n"},
    };
    expectListings(kDecls, cases);
}

// A script cannot spell these names itself, because the lexer refuses a $ that no hex digit
// follows, so they cannot collide with a declared variable.
TEST(Handlers, HiddenIdVariables) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN P\nON TIMER 1 AFTER 1\nENDON\nON TIMER 2 AFTER 1\nENDON", message)) << message;
    const Program& rt = programOf(engine);
    for (const char* name : {"$ID0", "$ID1"}) {
        // The names table gives the index into variables. Both lookups use at(), so a missing name
        // throws and fails the test instead of reading a wrong entry.
        const Variable& v = rt.variables.at(rt.names.at(name));
        EXPECT_EQ(v.cls, VarClass::Int) << name;
        EXPECT_TRUE(v.builtin) << name;
    }
    // Assign, Timer and OnEvent all carry the line of their ON TIMER.
    std::vector<int32_t> lines;
    for (const Instr& in : rt.code) lines.push_back(in.line);
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 2, 2, 4, 4, 4}));
}

// MAP ON accepts a name that no NPROP declares, and even one that belongs to an INT. An ALIAS
// replaces the name by the text behind it, blank and letter case included; without one the name
// itself is the property.
TEST(Handlers, MapOnPropertyNames) {
    // The section is selected by the part property behind the name.
    const struct {
        const char* script;
        const char* property;
    } cases[] = {
        {"PIN P\nALIAS SPEED=Motor Speed\nNPROP SPEED = 1\nMAP ON SPEED\nENDMAP", "Motor Speed"},
        {"PIN P\nALIAS MODE=Part Mode\nMAP ON MODE\nENDMAP", "Part Mode"},
        {"PIN P\nMAP ON OTHER\nENDMAP", "OTHER"},
        {"PIN P\nINT PLAIN\nMAP ON PLAIN\nENDMAP", "PLAIN"},
    };
    for (const auto& c : cases) {
        Engine engine;
        std::string message;
        ASSERT_TRUE(engine.compile(c.script, message)) << c.script << ": " << message;
        // Declarations emit no records, so the MapOn is record 0 in each of these scripts.
        EXPECT_EQ(programOf(engine).code.at(0).propertyName, c.property) << c.script;
    }
}

// DATA REPEAT only sets a flag: the three items all come from the first DATA line, and REPEAT is
// not counted as a fourth. Neither line leaves a record in the code.
TEST(Handlers, DataItems) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN P\nDATA 1, 2, \"x\"\nDATA REPEAT", message)) << message;
    EXPECT_EQ(programOf(engine).dataItems.size(), 3u);
    EXPECT_TRUE(programOf(engine).dataRepeat);
    EXPECT_TRUE(programOf(engine).code.empty());
}

TEST(Handlers, Messages) {
    // Compiled after kDecls (3 lines).
    const MessageCase cases[] = {
        {"ON", "line 4: BOOT, EVENT or TIMER expected after ON"},
        {"ON INPUT", "line 4: BOOT, EVENT or TIMER expected after ON"},
        {"ON BOOT\nA = 1", "line 5: 'ENDON' expected, found end of script"},
        {"ON BOOT\nA = 1\nENDIF", "line 6: ENDIF without a matching opening statement"},
        {"MAP F", "line 4: 'ON' expected, found 'F'"},
        {"MAP ON 5", "line 4: property name expected after MAP ON"},
        {"MAP ON F\nCASE FAST\nENDMAP", "line 5: ':' expected, found end of line"},
        {"MAP ON F\nDEFAULT\nENDMAP", "line 5: ':' expected, found end of line"},
        {"MAP ON F\nDEFAULT:\nDEFAULT:\nENDMAP", "line 6: DEFAULT used twice"},
        {"MAP ON F\nA = 1\nENDMAP", "line 5: CASE, DEFAULT or ENDMAP expected, found 'A'"},
        {"MAP ON F\nCASE X:\nA = 1", "line 6: CASE, DEFAULT or ENDMAP expected, found end of script"},
        {"MAP ON F\nCASE X:\nENDMAP\nF = 2", "line 7: property F can only be assigned inside MAP ON"},
        {"CALLBACK 7 @ 2", "line 4: AFTER or AT expected, found '@'"},
        {"CALLBACK", "line 4: expression expected, found end of script"},
        {"TIMER 1 EVERY 2", "line 4: AFTER or AT expected, found 'EVERY'"},
        {"ON TIMER @ 1m", "line 4: expression expected, found '@'"},
        {"SEND", "line 4: expression expected, found end of script"},
        {"SEND 65;", "line 4: expression expected, found end of script"},
        {"PRINT ;", "line 4: expression expected, found ';'"},
        {"SLEEP 10m", "line 4: FOR or UNTIL expected after SLEEP"},
        {"SLEEP FOR", "line 4: expression expected, found end of script"},
        {"READ TRUE", "line 4: TRUE cannot be assigned"},
        {"READ A, 5", "line 4: variable expected, found '5'"},
        {"READ F", "line 4: property F can only be assigned inside MAP ON"},
        {"DATA", "line 4: expression expected, found end of script"},
        {"SEED", "line 4: expression expected, found end of script"},
        {"ABORT", "line 4: expression expected, found end of script"},
    };
    expectMessages(kDecls, cases);
}

}  // namespace
}  // namespace velmo
