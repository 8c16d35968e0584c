/*
 * Compiles small scripts through Engine and checks the result from two sides: the message that
 * compile returns, and the Program tables left behind. The message cases run as a parameterized
 * table through expectCompileResult. The other tests compile first, assert success, and then read
 * the Program through programOf or Engine's own accessors. In the Program, names maps a name to an
 * index into variables, and most checks follow that index. Each test builds its own Engine, so no
 * state passes between tests; one test reuses its Engine on purpose to check that a new compile
 * replaces the old result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/frontend/compile_cases.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

using testing_support::expectCompileResult;
using testing_support::MessageCase;

// Runs one MessageCase per instance. Instantiated cases belong to the suite
// Messages/CompileDriver, so the plain TESTs below that use the same name stay in a suite of their
// own.
class CompileDriver : public testing::TestWithParam<MessageCase> {};

// An empty message in a case also means that compile must return true, since expectCompileResult
// derives the expected result from it.
TEST_P(CompileDriver, Result) { expectCompileResult(GetParam().script, GetParam().message); }

INSTANTIATE_TEST_SUITE_P(Messages, CompileDriver, testing::Values(
    MessageCase{"", "line 1: the script declares no PIN or NODE"},
    MessageCase{"\n\nINT X\n", "line 1: the script declares no PIN or NODE"},
    MessageCase{"POWER VCC", "line 1: the script declares no PIN or NODE"},
    MessageCase{"CONTROL VOL = 50", ""},
    MessageCase{"NODE IN", ""},
    MessageCase{"PIN CTLA0\nCONTROL VOL = 50", "line 2: pin name CTLA0 is used by the CONTROL buses; rename the pin"},
    MessageCase{"CONTROL VOL = 50\nPIN CTLA19", "line 1: pin name CTLA19 is used by the CONTROL buses; rename the pin"},
    MessageCase{"CONTROL VOL = 50\nPIN CTLA20, CTLB0", ""},
    MessageCase{"CONTROL VOL = 50\n\nCONTROL BAL = 5\nPIN CTLB0", "line 3: pin name CTLB0 is used by the CONTROL buses; rename the pin"},
    MessageCase{"CONTROL A1 = 1\nCONTROL A2 = 1\nCONTROL A3 = 1\nPIN CTLC15", "line 3: pin name CTLC15 is used by the CONTROL buses; rename the pin"},
    MessageCase{"PIN Q\nGOTO L1\nQ = 1\nL1:\nQ = 0", ""},
    MessageCase{"PIN Q\nL1: Q = 1\n\nGOTO NOWHERE", "line 4: label NOWHERE not found"},
    MessageCase{"PIN Q\nGOTO A1\nGOTO B1\nA1:", "line 3: label B1 not found"},
    MessageCase{"PIN Q\nWAIT\nNODE X", "line 2: WAIT / SLEEP cannot be used in a script with NODE pins (it runs at every analogue timepoint)"},
    MessageCase{"NODE V(X)\nX = 1\nSLEEP FOR 1m\nWAIT", "line 3: WAIT / SLEEP cannot be used in a script with NODE pins (it runs at every analogue timepoint)"},
    MessageCase{"PIN Q\nWAIT\nSLEEP FOR 1m", ""},
    MessageCase{"PIN Q\nGOTO NOWHERE\nNODE X\nWAIT", "line 2: label NOWHERE not found"},
    MessageCase{"INT X\nX = \"a\" +\n\nPRINT \"abc\nPIN Q", "line 4: unterminated string"},
    MessageCase{"INT X\nX = 1 +\nPIN Q", "line 2: expression expected, found end of line"},
    MessageCase{"PIN Q\n\n\nX = 1 # 2", "line 4: unexpected character '#'"}));

// The reference points into rt, so the Engine that holds the Program must outlive it.
const Variable& variableNamed(const Program& rt, const std::string& name) {
    // Both lookups use at(), so a name that was not declared throws and fails the test instead of
    // reading a wrong entry.
    return rt.variables.at(rt.names.at(name));
}

// The numbers, edges, strengths and classes here are what scripts see under the predefined names,
// so a changed entry changes the meaning of existing scripts.
TEST(CompileDriver, PredefinedNames) {
    Engine engine;
    std::string message;
    // A script needs a PIN or NODE to compile, so this is about the smallest one that yields a
    // Program.
    ASSERT_TRUE(engine.compile("PIN Q", message)) << message;
    const Program& rt = programOf(engine);

    // A constant that is not an edge has prevLevel -2, and one without a drive strength has
    // strength -1. For an edge, prevLevel is the level before and number the level after: FT is 0
    // then 1, TF is 1 then 0.
    struct Constant { const char* name; double number; int32_t prevLevel; bool isEdge; int32_t strength; };
    const Constant constants[] = {
        {"TRUE", 1, -2, false, -1}, {"FALSE", 0, -2, false, -1}, {"ACTIVE", 1, -2, false, -1},
        {"INACTIVE", 0, -2, false, -1}, {"T", 1, -2, false, -1}, {"F", 0, -2, false, -1},
        {"EI_ANY", 0, -2, false, -1}, {"EI_BOOT", -1, -2, false, -1}, {"EI_SETTLE", -2, -2, false, -1},
        {"EI_INPUT", -3, -2, false, -1}, {"EI_CALLBACK", -4, -2, false, -1},
        {"EI_I2CSTART", -10, -2, false, -1}, {"EI_I2CSTOP", -13, -2, false, -1},
        {"EI_SPISTART", -14, -2, false, -1}, {"EI_SPISTOP", -16, -2, false, -1}, {"EI_UARTRX", -17, -2, false, -1},
        {"PI", 3.141592653589793, -2, false, -1},
        {"SHI", 1, -2, false, 1}, {"SLO", 0, -2, false, 0}, {"FLT", 0, -2, false, 2},
        {"WHI", 1, -2, false, 4}, {"WLO", 0, -2, false, 3},
        {"FF", 0, 0, true, -1}, {"FT", 1, 0, true, -1}, {"POSEDGE", 1, 0, true, -1},
        {"TF", 0, 1, true, -1}, {"NEGEDGE", 0, 1, true, -1}, {"TT", 1, 1, true, -1},
    };
    for (const Constant& c : constants) {
        const Variable& v = variableNamed(rt, c.name);
        EXPECT_EQ(v.cls, VarClass::Constant) << c.name;
        EXPECT_TRUE(v.builtin) << c.name;
        // For a constant, firstCell indexes rt.constants and not the cells of the run state.
        const Value& value = rt.constants.at(v.firstCell);
        EXPECT_EQ(value.number, c.number) << c.name;
        EXPECT_EQ(value.prevLevel, c.prevLevel) << c.name;
        EXPECT_EQ(value.isEdge, c.isEdge) << c.name;
        EXPECT_EQ(value.strength, c.strength) << c.name;
    }
    // The Program keeps the indices of these variables in fields of their own. They must agree
    // with the name table, or a script and the code that uses the field would address different
    // variables.
    EXPECT_EQ(rt.names.at("I2CREG"), rt.i2cRegVar);
    EXPECT_EQ(rt.names.at("I2CDATA"), rt.i2cDataVar);
    EXPECT_EQ(rt.names.at("I2CRW"), rt.i2cRwVar);
    EXPECT_EQ(rt.names.at("SPIIN"), rt.spiInVar);
    EXPECT_EQ(rt.names.at("SPIOUT"), rt.spiOutVar);
    EXPECT_EQ(rt.names.at("SPICOUNT"), rt.spiCountVar);
    EXPECT_EQ(rt.names.at("UARTDATA"), rt.uartDataVar);
    EXPECT_EQ(variableNamed(rt, "UARTDATA").cls, VarClass::Int);
    EXPECT_EQ(rt.names.at("EVTID"), rt.evtIdVar);
    EXPECT_EQ(variableNamed(rt, "EVTID").cls, VarClass::EventId);
    for (const char* name : {"TIME", "REALTIME", "EVTTIME"}) EXPECT_EQ(variableNamed(rt, name).cls, VarClass::Time);
    EXPECT_EQ(variableNamed(rt, "RANDOM").cls, VarClass::Random);
    EXPECT_EQ(variableNamed(rt, "TDSCALE").cls, VarClass::TdScale);
    const char* dateFields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEKDAY"};
    // sub numbers the date fields in the order of this array, from YEAR as 0 to WEEKDAY as 6.
    for (int32_t sub = 0; sub < 7; ++sub) {
        EXPECT_EQ(variableNamed(rt, dateFields[sub]).cls, VarClass::DateField);
        EXPECT_EQ(variableNamed(rt, dateFields[sub]).sub, sub);
    }
    // Predefined names are entered before the script's own, so the script's last declaration ends
    // the table.
    EXPECT_EQ(rt.variables.front().name, "TRUE");
    EXPECT_EQ(rt.variables.back().name, "Q");
}

// The script mixes classes that hold state with a pin, a node and a control, which must take no
// cells.
TEST(CompileDriver, StoredVariablesAreTheStateClassesInTableOrder) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN Q\nINT A\nNODE IN\nSTRING S[2]\nCONTROL K = 1\nBOOL B\nFLOAT X", message)) << message;
    const Program& rt = programOf(engine);
    // Each cell of the run state belongs to one of them, in table order.
    std::vector<std::string> stored;
    size_t cells = 0;
    for (const Variable& var : rt.variables) {
        // Constants are skipped because their firstCell refers to another table. A negative
        // firstCell marks a variable without cells.
        if (var.cls == VarClass::Constant || var.cls == VarClass::Power || var.firstCell < 0) continue;
        // The running sum proves that the cells are contiguous, with no gap or overlap: S has two
        // elements, so B must start two cells after S.
        EXPECT_EQ(var.firstCell, static_cast<int32_t>(cells)) << var.name;
        cells += static_cast<size_t>(var.cellCount());
        stored.push_back(var.name);
    }
    const std::vector<std::string> expected = {"I2CREG", "I2CDATA", "I2CRW", "SPIIN", "SPIOUT", "SPICOUNT",
                                               "UARTDATA", "EVTID", "A", "S", "B", "X"};
    EXPECT_EQ(stored, expected);
    // The initial state has exactly one entry per counted cell, so no cell lacks an owner.
    EXPECT_EQ(rt.initialCells.size(), cells);
    // The offset of 1 picks the second element of S: the string mark must be on every element and
    // not just on the first.
    EXPECT_TRUE(rt.initialCells[static_cast<size_t>(variableNamed(rt, "S").firstCell) + 1].isString);
}

// A numeric variable named TIMESTEP is recorded in timestepVar, with or without a NODE in the
// script. A node of that name does not count, and -1 stands for none.
TEST(CompileDriver, TimestepIsTheScriptsOwnVariable) {
    struct Case { const char* script; bool isLimit; };
    for (const Case& c : {Case{"NODE OUT\nFLOAT TIMESTEP = 1u", true}, Case{"NODE TIMESTEP", false},
                          Case{"PIN Q", false}, Case{"PIN Q\nINT TIMESTEP", true}}) {
        Engine engine;
        std::string message;
        ASSERT_TRUE(engine.compile(c.script, message)) << c.script << ": " << message;
        const Program& rt = programOf(engine);
        if (c.isLimit) {
            EXPECT_EQ(rt.timestepVar, rt.names.at("TIMESTEP")) << c.script;
        } else {
            EXPECT_EQ(rt.timestepVar, -1) << c.script;
        }
    }
}

TEST(CompileDriver, RedeclaredPredefinedNameReplacesIt) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN Q\nINT TRUE = 5\nQ = TRUE", message)) << message;
    const Program& rt = programOf(engine);
    const Variable& v = variableNamed(rt, "TRUE");
    EXPECT_EQ(v.cls, VarClass::Int);
    EXPECT_FALSE(v.builtin);
    // The last instruction is Q = TRUE. Its operand must carry the index of the script's INT, not
    // that of the constant which had the name before.
    EXPECT_EQ(rt.code.back().expr1->var, rt.names.at("TRUE"));
}

TEST(CompileDriver, GotoJumpsToItsLabel) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN Q\nGOTO DONE\nQ = 1\nDONE: Q = 0", message)) << message;
    const Program& rt = programOf(engine);
    // The label adds no instruction of its own, so the code is the jump, Q = 1 and Q = 0, and DONE
    // resolves to index 2.
    ASSERT_EQ(rt.code.size(), 3u);
    EXPECT_EQ(rt.code[0].kind, Instr::Jump);
    EXPECT_EQ(rt.code[0].jumpTo, 2);
}

// CLK comes after both CONTROLs in the script yet has pin 2, so bus pins are numbered after the
// last script pin. D0, D1 and CLK take 0 to 2, bus A takes 3 to 22 and bus B 23 to 38.
TEST(CompileDriver, ControlBusPinsFollowTheScriptsPins) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN D[2]\nCONTROL VOL = 50\nCONTROL BAL = 5\nPIN CLK", message)) << message;
    const Program& rt = programOf(engine);
    ASSERT_EQ(rt.pinNames.size(), 3u + 20u + 16u);
    EXPECT_EQ(rt.pinNames[2], "CLK");
    EXPECT_EQ(rt.pinNames[3], "CTLA0");
    EXPECT_EQ(rt.pinNames[22], "CTLA19");
    EXPECT_EQ(rt.pinNames[23], "CTLB0");
    EXPECT_EQ(rt.pinNames.back(), "CTLB15");
    ASSERT_EQ(rt.controls.size(), 2u);
    EXPECT_EQ(rt.controls[0].letter, 'A');
    EXPECT_EQ(rt.controls[0].firstPin, 3);
    EXPECT_EQ(rt.controls[0].pinCount, 20);
    EXPECT_EQ(rt.controls[1].letter, 'B');
    EXPECT_EQ(rt.controls[1].firstPin, 23);
    EXPECT_EQ(rt.controls[1].pinCount, 16);
}

// Nodes are numbered by first appearance: OUT 0, REF 1, IN 2, A 3, B 4, C 5.
TEST(CompileDriver, AnalogueListsReachTheEngine) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("NODE V(OUT, REF) = 1, IN\nNODE LIVE SENSE(A, B), C\nPOWER VCC", message)) << message;
    EXPECT_TRUE(engine.hasNodes());
    EXPECT_TRUE(engine.pinNames().empty());
    EXPECT_EQ(engine.nodeNames(), (std::vector<std::string>{"OUT", "REF", "IN", "A", "B", "C"}));
    ASSERT_EQ(engine.analogOutputs().size(), 1u);
    EXPECT_EQ(engine.analogOutputs()[0].nodeA, 0);
    EXPECT_EQ(engine.analogOutputs()[0].nodeB, 1);
    ASSERT_EQ(engine.senses().size(), 1u);
    EXPECT_EQ(engine.senses()[0].nodeA, 3);
    EXPECT_EQ(engine.senses()[0].nodeB, 4);
    // The plain input IN, node 2, is absent: the list holds the nodes that were declared LIVE,
    // including both ends of the SENSE.
    EXPECT_EQ(engine.analogInputs(), (std::vector<int>{3, 4, 5}));
}

TEST(CompileDriver, EveryCompileStartsFromAFreshRuntime) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("PIN A, B", message));
    EXPECT_EQ(engine.pinNames().size(), 2u);
    EXPECT_FALSE(engine.compile("PIN C\nX = ", message));
    EXPECT_TRUE(engine.pinNames().empty());
    ASSERT_TRUE(engine.compile("PIN D", message));
    // The same string still held the previous error, so a successful compile has to clear it.
    EXPECT_EQ(message, "");
    EXPECT_EQ(engine.pinNames(), std::vector<std::string>{"D"});
    EXPECT_EQ(programOf(engine).names.count("A"), 0u);
}

// The library's compile reads a long script a few lines at a time: an
// error thousands of tokens in keeps its line and columns, and a lexical
// error after a parse error is still the script's only diagnostic, with no
// warning, as when the whole script was lexed before the parse.
TEST(CompileDriver, LongScriptKeepsWhereItsErrorIs) {
    // Each line has eleven tokens, so the filler comes to over 30000 tokens and spans many reads.
    std::string lines;
    for (int k = 0; k < 3000; ++k) lines += "X = X + " + std::to_string(k) + " * (X - 2)\n";
    const std::string head = "PIN Q\nINT X\nX = X AND 5\n" + lines;   // a warning on line 3
    struct Case {
        std::string script;
        Diagnostic error;
    };
    const Case cases[] = {
        {head + "X = = 1\n" + lines, {3004, DiagnosticId::CompileError, "expression expected, found '='", "", "", 5, 6}},
        {head + "X = 1 +\n" + lines, {3004, DiagnosticId::CompileError, "expression expected, found end of line", "", "", 8, 9}},
        {head + "X = = 1\n" + lines + "X = 2 # 3\n", {6005, DiagnosticId::CompileError, "unexpected character '#'", "", "", 7, 8}},
    };
    for (const Case& c : cases) {
        Engine engine;
        std::string message;
        EXPECT_FALSE(engine.compile(c.script, message));
        const std::vector<Diagnostic> all = engine.diagnostics();
        ASSERT_FALSE(all.empty());
        const Diagnostic& error = all.back();
        EXPECT_EQ(error.line, c.error.line) << c.error.text;
        EXPECT_EQ(error.text, c.error.text);
        EXPECT_EQ(error.column, c.error.column) << c.error.text;
        EXPECT_EQ(error.endColumn, c.error.endColumn) << c.error.text;
        const bool lexical = c.error.text.starts_with("unexpected");
        // A parse error keeps the earlier warning, which makes two; a lexical error stands alone.
        EXPECT_EQ(all.size(), lexical ? 1u : 2u) << c.error.text;
    }
}

}  // namespace
}  // namespace velmo
