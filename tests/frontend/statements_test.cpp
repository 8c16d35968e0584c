// Statements: the record layouts of assignments and control flow, the lines
// records carry, the messages of bad statements and the nesting bound.
#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/frontend/compile_cases.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

using testing_support::compileMessage;
using testing_support::expectListings;
using testing_support::expectMessages;
using testing_support::ListingCase;
using testing_support::MessageCase;

constexpr const char* kDecls = "PIN P, Q\nINT A, B, I, J, K, N[4]\nSTRING S\n";

TEST(Statements, Layouts) {
    const ListingCase cases[] = {
        // IF, block and one-line forms
        {"IF A THEN\nB = 1\nENDIF", "0 JumpIfFalse A ->2\n1 Assign B = 1\n"},
        {"IF A THEN\nB = 1\nEND IF", "0 JumpIfFalse A ->2\n1 Assign B = 1\n"},
        {"IF A B = 1", "0 JumpIfFalse A ->2\n1 Assign B = 1\n"},
        {"IF A THEN : B = 1 : ENDIF", "0 JumpIfFalse A ->2\n1 Assign B = 1\n"},
        {"IF A THEN B = 1 : B = 2 ENDIF\nEND",
         "0 JumpIfFalse A ->3\n1 Assign B = 1\n2 Assign B = 2\n3 End\n"},
        {"IF A THEN B = 1 ELSE B = 2",
         "0 JumpIfFalse A ->3\n1 Assign B = 1\n2 Jump ->4\n3 Assign B = 2\n"},
        {"IF A THEN B = 1 ELIF B THEN B = 2 ELSE B = 3",
         "0 JumpIfFalse A ->3\n1 Assign B = 1\n2 Jump ->7\n3 JumpIfFalse B ->6\n4 Assign B = 2\n"
         "5 Jump ->7\n6 Assign B = 3\n"},
        {"IF A THEN\nB = 1\nELIF B = 2 THEN\nB = 2\nELSEIF B\nB = 3\nELSE\nB = 4\nENDIF",
         "0 JumpIfFalse A ->3\n1 Assign B = 1\n2 Jump ->10\n3 JumpIfFalse (= B 2) ->6\n4 Assign B = 2\n"
         "5 Jump ->10\n6 JumpIfFalse B ->9\n7 Assign B = 3\n8 Jump ->10\n9 Assign B = 4\n"},
        // ELSE IF opens a nested IF with its own ENDIF
        {"IF A THEN\nB = 1\nELSE IF B THEN\nB = 2\nENDIF\nENDIF",
         "0 JumpIfFalse A ->3\n1 Assign B = 1\n2 Jump ->5\n3 JumpIfFalse B ->5\n4 Assign B = 2\n"},
        // WHILE: test at the top, CONTINUE to the test, BREAK to the exit
        {"WHILE A < 3\nA = A + 1\nIF A = 2 THEN CONTINUE\nBREAK\nWEND",
         "0 JumpIfFalse (< A 3) ->6\n1 Assign A = (+ A 1)\n2 JumpIfFalse (= A 2) ->4\n3 Jump ->0\n"
         "4 Jump ->6\n5 Jump ->0\n"},
        {"WHILE A\nWAIT\nEND WHILE", "0 JumpIfFalse A ->3\n1 Wait <none>\n2 Jump ->0\n"},
        {"WHILE A\nWAIT\nENDWHILE", "0 JumpIfFalse A ->3\n1 Wait <none>\n2 Jump ->0\n"},
        {"WHILE A A = A - 1 WEND", "0 JumpIfFalse A ->3\n1 Assign A = (- A 1)\n2 Jump ->0\n"},
        // REPEAT: the body runs until the condition holds; CONTINUE goes to the test
        {"REPEAT\nA = A + 1\nIF A = 2 THEN CONTINUE\nUNTIL A > 5",
         "0 Assign A = (+ A 1)\n1 JumpIfFalse (= A 2) ->3\n2 Jump ->3\n3 JumpIfFalse (> A 5) ->0\n"},
        // FOR: no test before the first pass; CONTINUE and NEXT share the step
        {"FOR I = 1 TO 10 STEP 2\nIF I = 5 THEN CONTINUE\nIF I = 7 THEN BREAK\nNEXT I",
         "0 Assign I = 1\n1 JumpIfFalse (= I 5) ->3\n2 Jump ->5\n3 JumpIfFalse (= I 7) ->5\n4 Jump ->6\n"
         "5 ForNext I TO 10 STEP 2 ->1\n"},
        {"FOR I = 1 TO 3 : PRINT I : NEXT", "0 Assign I = 1\n1 Print I\n2 ForNext I TO 3 ->1\n"},
        {"IF A THEN\nFOR I = 5 TO 1\nB = I\nNEXT ENDIF",
         "0 JumpIfFalse A ->4\n1 Assign I = 5\n2 Assign B = I\n3 ForNext I TO 1 ->2\n"},
        // SWITCH: bodies fall through; BREAK leaves; DEFAULT anywhere
        {"SWITCH K\nCASE 1:\nA = 1\nCASE 2:\nA = 2\nENDSW",
         "0 Switch K 1:1 2:2 ->3\n1 Assign A = 1\n2 Assign A = 2\n"},
        {"SWITCH K + 1\nDEFAULT: A = 0\nCASE 1: A = 1 : BREAK\nCASE B: A = 2\nEND SW",
         "0 Switch (+ K 1) 1:2 B:4 default:1 ->5\n1 Assign A = 0\n2 Assign A = 1\n3 Jump ->5\n4 Assign A = 2\n"},
        // CONTINUE inside SWITCH continues the loop; BREAK leaves only the SWITCH
        {"WHILE A\nSWITCH K\nCASE 1:\nCONTINUE\nCASE 2:\nBREAK\nENDSW\nWEND",
         "0 JumpIfFalse A ->5\n1 Switch K 1:2 2:3 ->4\n2 Jump ->0\n3 Jump ->4\n4 Jump ->0\n"},
        // Labels name the next record; GOTO may come before its label
        {"GOTO LATER\nA = 1\nLATER: B = 2\nLOOP:\nGOTO LOOP\nT: END",
         "0 Jump ->2\n1 Assign A = 1\n2 Assign B = 2\n3 Jump ->3\n4 End\n"},
        // Assignments
        {"A = 1, N[2] = 3", "0 Assign A = 1\n1 Assign N[2] = 3\n"},
        {"LET A = B = 1", "0 Assign A = (= B 1)\n"},
        {"S[1..2] = \"x\"", "0 Assign S[1..2] = \"x\"\n"},
        {"P = 1 AFTER 10n, 20n", "0 Assign P = 1 AFTER 1e-08, 2e-08\n"},
        {"P = 1 AFTER 10n, Q = 0", "0 Assign P = 1 AFTER 1e-08\n1 Assign Q = 0\n"},
        {"P = 1 AFTER 10n, N[1] = 0", "0 Assign P = 1 AFTER 1e-08\n1 Assign N[1] = 0\n"},
        {"P = 1 AT 5u, Q = 1 @ 6u", "0 Assign P = 1 AT 5e-06\n1 Assign Q = 1 AT 6e-06\n"},
        {"END\nSTOP", "0 End\n1 End\n"},
        // A predefined name may be a label
        {"TRUE: A = 1", "0 Assign A = 1\n"},
    };
    expectListings(kDecls, cases);
}

TEST(Statements, RecordLines) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN P\nINT A, I\nIF A THEN\nA = 1\nELIF A\nA = 2\nELSE\nA = 3\nENDIF\n"
                               "IF A THEN A = 1 ELSE A = 2\nFOR I = 1 TO 2\nNEXT\nREPEAT\n\nUNTIL A\n"
                               "A = 1, I = 2",
                               message))
        << message;
    std::vector<int32_t> lines;
    for (const Instr& in : programOf(engine).code) lines.push_back(in.line);
    // block IF: the ELIF and ELSE records take their own lines; one-line IF:
    // all records take the IF's line; NEXT and UNTIL records their own lines.
    EXPECT_EQ(lines, (std::vector<int32_t>{3, 4, 5, 5, 6, 7, 8, 10, 10, 10, 10, 11, 12, 15, 16, 16}));
}

TEST(Statements, Messages) {
    // Compiled after kDecls (3 lines).
    const MessageCase cases[] = {
        {"5", "line 4: statement expected, found '5'"},
        {"\"text\"", "line 4: statement expected, found \"text\""},
        {"LATER:\nLATER:", "line 5: label LATER defined twice"},
        {"A = 1 : LATER: B = 2", "line 4: unknown statement or undeclared variable LATER"},
        {"A: B = 1", "line 4: '=' expected, found ':'"},
        {"IF A THEN B = 1\nELSE B = 2", "line 5: ELSE without a matching opening statement"},
        {"IF A THEN\nWHILE A\nENDIF", "line 6: ENDIF without a matching opening statement"},
        {"NEXT", "line 4: NEXT without a matching opening statement"},
        {"A = 1 B", "line 4: end of statement expected, found 'B'"},
        {"A = 1 ENDIF", "line 4: end of statement expected, found 'ENDIF'"},
        {"END IF", "line 4: end of statement expected, found 'IF'"},
        {"IF A THEN B = 1 C", "line 4: end of statement expected, found 'C'"},
        {"LET 5 = 1", "line 4: variable expected, found '5'"},
        {"AFTER = 1", "line 4: unexpected keyword AFTER"},
        {"FOO = 1", "line 4: unknown statement or undeclared variable FOO"},
        {"TRUE = 1", "line 4: TRUE cannot be assigned"},
        {"TIME = 1", "line 4: TIME cannot be assigned"},
        {"EVTID = 1", "line 4: EVTID cannot be assigned"},
        {"YEAR = 1", "line 4: YEAR cannot be assigned"},
        {"NODE IN\nIN = 1", "line 5: analogue input IN cannot be assigned (declare outputs as NODE V(IN))"},
        {"CONTROL KN = 1\nKN = 2",
         "line 5: KN is a CONTROL: its value comes from the part's buttons and cannot be assigned"},
        {"POWER VCC\nVCC = 1", "line 5: VCC is a POWER pin (shown on the part only) and cannot be assigned"},
        {"NPROP F = 1\nF = 2", "line 5: property F can only be assigned inside MAP ON"},
        {"S[1, 2] = \"x\"", "line 4: cannot assign to a part of a string"},
        {"A = 1 AFTER 1m", "line 4: AFTER / AT can only be used when assigning a PIN or NODE"},
        {"P = 1 AT 5u, 6u", "line 4: variable expected, found '6u'"},
        {"A = ", "line 4: expression expected, found end of script"},
        {"A 1", "line 4: '=' expected, found '1'"},
        {"IF A THEN\nB = 1", "line 5: 'ENDIF' expected, found end of script"},
        {"WHILE A\nB = 1", "line 5: 'ENDWHILE' expected, found end of script"},
        {"REPEAT\nA = 1", "line 5: 'UNTIL' expected, found end of script"},
        {"FOR 5", "line 4: loop variable expected"},
        {"FOR X = 1 TO 2", "line 4: variable X not declared"},
        {"FOR S = 1 TO 2", "line 4: FOR loop variable must be an INT or FLOAT variable"},
        {"FOR P = 1 TO 2", "line 4: FOR loop variable must be an INT or FLOAT variable"},
        {"FOR N = 1 TO 2", "line 4: FOR loop variable must be an INT or FLOAT variable"},
        {"IPROP IP = 1\nFOR IP = 1 TO 2", "line 5: FOR loop variable must be an INT or FLOAT variable"},
        {"FOR I 1", "line 4: '=' expected, found '1'"},
        {"FOR I = 1 3", "line 4: 'TO' expected, found '3'"},
        {"FOR I = 1 TO 3\nA = I", "line 5: 'NEXT' expected, found end of script"},
        {"FOR I = 1 TO 3\nNEXT J", "line 5: NEXT I expected"},
        {"SWITCH A\nB = 1", "line 5: CASE, DEFAULT or ENDSW expected, found 'B'"},
        {"SWITCH A\nCASE 1:\nB = 1", "line 6: CASE, DEFAULT or ENDSW expected, found end of script"},
        {"SWITCH A\nDEFAULT:\nDEFAULT:\nENDSW", "line 6: DEFAULT used twice"},
        {"SWITCH A\nCASE 1\nENDSW", "line 5: ':' expected, found end of line"},
        {"GOTO 5", "line 4: label expected after GOTO"},
        {"GOTO NOWHERE", "line 4: label NOWHERE not found"},
        {"BREAK", "line 4: BREAK outside a loop, SWITCH or MAP"},
        {"CONTINUE", "line 4: CONTINUE outside a loop"},
        {"SWITCH A\nCASE 1:\nCONTINUE\nENDSW", "line 6: CONTINUE outside a loop"},
    };
    expectMessages(kDecls, cases);
}

// Constructs are parsed by recursion on the simulator's thread; more than 256
// open at once is refused instead of exhausting its stack.
TEST(Statements, NestingIsBounded) {
    struct Construct {
        const char* open;
        const char* close;
    };
    const Construct constructs[] = {
        {"IF A THEN", "ENDIF"},       {"WHILE A", "WEND"},          {"REPEAT", "UNTIL A"},
        {"FOR I = 1 TO 2", "NEXT"},   {"SWITCH A\nCASE 1:", "ENDSW"}, {"ON EVENT", "ENDON"},
        {"MAP ON M\nCASE X:", "ENDMAP"},
    };
    // `depth` constructs, each of the kind after the one around it.
    const auto nested = [&](int depth, int first, int stride) {
        std::string opens, closes;
        for (int i = 0; i < depth; ++i) {
            const Construct& c = constructs[(first + i * stride) % 7];
            opens += std::string(c.open) + "\n";
            closes = std::string(c.close) + "\n" + closes;
        }
        return std::string(kDecls) + opens + "A = 1\n" + closes;
    };
    EXPECT_EQ(compileMessage(nested(256, 0, 1)), "");
    for (int kind = 0; kind < 7; ++kind) {
        EXPECT_EQ(compileMessage(nested(256, kind, 0)), "") << constructs[kind].open;
        const std::string message = compileMessage(nested(257, kind, 0));
        EXPECT_NE(message.find(": blocks nested too deeply"), std::string::npos) << constructs[kind].open;
    }
    // The message names the line of the construct that goes one too deep.
    EXPECT_EQ(compileMessage(nested(257, 0, 0)), "line 260: blocks nested too deeply");

    // A hostile one-line chain stops at the bound instead of recursing on.
    std::string chain = std::string(kDecls);
    for (int i = 0; i < 100000; ++i) chain += "IF A THEN ";
    chain += "B = 1";
    EXPECT_EQ(compileMessage(chain), "line 4: blocks nested too deeply");
}

}  // namespace
}  // namespace velmo
