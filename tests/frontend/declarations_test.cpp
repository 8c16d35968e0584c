// Declarations: the names, cells, pins, nodes and outputs a script creates,
// and the messages of bad declarations.
#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/frontend/compile_cases.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

using testing_support::expectMessages;
using testing_support::MessageCase;

// Keeps the Engine next to the compile result, because the references from rt() and var() point
// into the Program and are valid only while this object lives.
struct Compiled {
    Engine engine;
    std::string message;
    bool ok;
    // Members are initialized in the order of declaration, so engine and message exist before
    // compile uses them. Declaring ok ahead of them would break this.
    explicit Compiled(const std::string& script) : ok(engine.compile(script, message)) {}
    const Program& rt() const { return programOf(engine); }
    const Variable& var(const std::string& name) const {
        return rt().variables.at(static_cast<size_t>(rt().names.at(name)));
    }
};

// An array may have 65536 elements, so [65537] and [0..65536] are both one too many. The full
// 32-bit range has 4294967296 elements, a count that would wrap to 0 in 32 bits, and must still be
// refused as too big. Bounds take a single whole number, neither a variable nor a sum. ALIAS
// messages show the name in upper case.
TEST(Declarations, Messages) {
    const MessageCase cases[] = {
        {"INT 5", "line 1: name expected, found '5'"},
        {"INT A,\n", "line 1: name expected, found end of line"},
        {"INT THEN", "line 1: THEN is a keyword and cannot be a name"},
        {"INT X\nFLOAT X", "line 2: name X already used"},
        {"NPROP F[2] = 1", "line 1: a property cannot be an array"},
        {"NPROP F", "line 1: property F must be given a default value"},
        {"INT X[0]", "line 1: array width must be at least 1"},
        {"INT X[-3]", "line 1: array width must be at least 1"},
        {"INT X[65537]", "line 1: array X is too big"},
        {"INT X[0..65536]", "line 1: array X is too big"},
        {"INT X[-2147483648..2147483647]", "line 1: array X is too big"},
        {"INT X[2.5]", "line 1: whole number expected in array bounds"},
        {"INT N\nINT X[N]", "line 2: whole number expected in array bounds"},
        {"INT X[1 + 2]", "line 1: ']' expected, found '+'"},
        // Bounds beyond 32 bits are refused, not wrapped.
        {"INT X[4294967296]", "line 1: whole number expected in array bounds"},
        {"INT X[1e300..1e300]", "line 1: whole number expected in array bounds"},
        {"INT X[-3000000000..0]", "line 1: whole number expected in array bounds"},
        {"INT X[4", "line 1: ']' expected, found end of script"},
        {"NODE 3", "line 1: name expected after NODE, found '3'"},
        {"NODE V(3)", "line 1: pin name expected in NODE V("},
        {"NODE SENSE(", "line 1: pin name expected in NODE SENSE("},
        {"NODE V(A, 3)", "line 1: second pin name expected"},
        {"NODE V(A B)", "line 1: ')' expected, found 'B'"},
        {"NODE X[2]", "line 1: NODE arrays are not supported"},
        {"NODE SENSE(A)", "line 1: NODE SENSE needs two pins: SENSE(A,B)"},
        {"NODE IN = 1", "line 1: an analogue input cannot be given a value"},
        {"NODE SENSE(A, B) = 1", "line 1: an analogue input cannot be given a value"},
        {"NODE V(THEN)", "line 1: THEN is a keyword and cannot be a name"},
        {"PIN A\nNODE A", "line 2: name A already used"},
        {"POWER 5", "line 1: pin name expected after POWER, found '5'"},
        {"POWER VCC, VCC", "line 1: name VCC already used"},
        {"ALIAS LED", "line 1: ALIAS needs new_name=existing_name"},
        {"ALIAS = PIN3", "line 1: ALIAS needs new_name=existing_name"},
        {"ALIAS LED =  ", "line 1: ALIAS needs new_name=existing_name"},
        {"ALIAS A=B, C", "line 1: ALIAS needs new_name=existing_name"},
        {"ALIAS", "line 1: ALIAS needs new_name=existing_name"},
        {"ALIAS MY LED=PIN3", "line 1: ALIAS name MY LED is not a valid name"},
        {"ALIAS x-1=PIN3", "line 1: ALIAS name X-1 is not a valid name"},
        {"ALIAS next=PIN3", "line 1: NEXT is a keyword and cannot be a name"},
    };
    expectMessages("", cases);
}

TEST(Declarations, VariablesAndDefaults) {
    const Compiled c("PIN P\nINT A, B[4], C = 5\nFLOAT X[3..1], Y[-2..2]\nTIME T0 = 0\n"
                     "IPROP N = 3\nTPROP S = 1\nSTRING W[2] = \"hi\"\nBOOLEAN Q\nINT TRUE = 7");
    ASSERT_TRUE(c.ok) << c.message;
    EXPECT_EQ(c.var("A").cls, VarClass::Int);
    EXPECT_FALSE(c.var("A").isArray);
    // A null init tells a variable without a default from one that is set to 0.
    EXPECT_EQ(c.var("A").init, nullptr);

    const Variable& b = c.var("B");
    EXPECT_TRUE(b.isArray);
    // A single bound is a count, so B[4] runs from 0 to 3.
    EXPECT_EQ(b.low, 0);
    EXPECT_EQ(b.high, 3);
    EXPECT_EQ(b.cellCount(), 4);
    ASSERT_NE(c.var("C").init, nullptr);
    EXPECT_EQ(c.var("C").init->number, 5);

    // Bounds written high to low are put in order, so X[3..1] is the same as X[1..3].
    EXPECT_EQ(c.var("X").low, 1);
    EXPECT_EQ(c.var("X").high, 3);
    EXPECT_EQ(c.var("Y").low, -2);
    // Both bounds are included: 2 - (-2) + 1 = 5.
    EXPECT_EQ(c.var("Y").cellCount(), 5);
    // A TIME declaration makes a Float. The class VarClass::Time is what the predefined clocks
    // such as TIME have.
    EXPECT_EQ(c.var("T0").cls, VarClass::Float);

    EXPECT_EQ(c.var("N").cls, VarClass::Int);
    EXPECT_TRUE(c.var("N").isProperty);
    EXPECT_EQ(c.var("S").cls, VarClass::Float);
    EXPECT_TRUE(c.var("S").isProperty);
    EXPECT_EQ(c.var("Q").cls, VarClass::Bool);

    const Variable& w = c.var("W");
    // String cells are marked before the script runs, in every element of the array.
    for (int32_t k = 0; k < w.cellCount(); ++k) EXPECT_TRUE(c.rt().initialCells.at(w.firstCell + k).isString);

    // A predefined name may be declared again and replaces it.
    EXPECT_EQ(c.var("TRUE").cls, VarClass::Int);
    EXPECT_FALSE(c.var("TRUE").builtin);

    // Declarations in order; defaults in order, each owned by the Program.
    std::vector<std::string> declared;
    for (int32_t i : c.rt().declarations) declared.push_back(c.rt().variables[i].name);
    EXPECT_EQ(declared, (std::vector<std::string>{"P", "A", "B", "C", "X", "Y", "T0", "N", "S", "W", "Q", "TRUE"}));
    // C, T0, N, S, W and TRUE have defaults, which makes six. Variable::init is a plain pointer to
    // the expression that rt.defaults owns, so the two must be the same object.
    ASSERT_EQ(c.rt().defaults.size(), 6u);
    EXPECT_EQ(c.rt().defaults[0].get(), c.var("C").init);
    EXPECT_EQ(c.rt().defaults[5].get(), c.var("TRUE").init);
}

// The upper limit itself must pass; one element more is refused in the table above.
TEST(Declarations, LargestArrayIsAccepted) {
    const Compiled c("PIN P\nINT X[65536]");
    ASSERT_TRUE(c.ok) << c.message;
    EXPECT_EQ(c.var("X").cellCount(), 65536);
}

TEST(Declarations, PinNumbersFollowElements) {
    // An array takes one pin per element, in index order, and its pin names carry the declared
    // index, not the offset: Q[8..10] takes pins 5 to 7 as Q8, Q9 and Q10.
    const Compiled c("PIN D[4]\nPIN CLK\nPIN Q[8..10], M[-1..0]");
    ASSERT_TRUE(c.ok) << c.message;
    EXPECT_EQ(c.rt().pinNames,
              (std::vector<std::string>{"D0", "D1", "D2", "D3", "CLK", "Q8", "Q9", "Q10", "M-1", "M0"}));
    EXPECT_EQ(c.var("D").firstPin, 0);
    EXPECT_EQ(c.var("CLK").firstPin, 4);
    EXPECT_EQ(c.var("Q").firstPin, 5);
    EXPECT_EQ(c.var("M").firstPin, 8);
}

TEST(Declarations, AliasBeforeDeclarationRenamesThePartPin) {
    // The effect of an ALIAS depends on whether its target or its new name is declared yet. CLK
    // and A are declared after theirs and take the text as pin name.
    const Compiled c("ALIAS CLK=Clock In, A=\"x,y\"=q\nPIN CLK\nALIAS C2=CLK, Z=Nothing\nIPROP A = 1");
    ASSERT_TRUE(c.ok) << c.message;
    EXPECT_EQ(c.var("CLK").pinName, "Clock In");
    EXPECT_EQ(c.rt().pinNames, (std::vector<std::string>{"Clock In"}));
    // After the declaration the alias is a second name of the same variable.
    EXPECT_EQ(c.rt().names.at("C2"), c.rt().names.at("CLK"));
    // A quoted comma does not split; everything after the first '=' is the target.
    EXPECT_EQ(c.var("A").pinName, "x,y=q");
    // Z never becomes a variable, and its alias stays in the table without an error.
    EXPECT_EQ(c.rt().aliases.at("Z"), "Nothing");
}

// A declaration or an ALIAS can give a name a new meaning part-way through a
// script; every use takes the meaning the name has at that point.
TEST(Declarations, ANameMeansWhatItIsBoundToWhereItIsUsed) {
    const Compiled c("PIN P\nINT A, B, X\nX = T + A\nALIAS A=B\nX = T + A\nINT T\nX = T + A");
    ASSERT_TRUE(c.ok) << c.message;
    const Program& rt = c.rt();
    // Declarations and ALIAS lines produce no instructions, so the three assignments are
    // statements 0 to 2.
    ASSERT_EQ(rt.code.size(), 3u);
    // Names the variable to which operand k of the assigned sum was bound. The suffix is needed
    // because the predefined T and the script's T have the same name.
    const auto operand = [&](size_t statement, size_t k) {
        const Variable& v = rt.variables.at(static_cast<size_t>(rt.code[statement].expr1->args[k]->var));
        return v.name + (v.builtin ? " (predefined)" : "");
    };
    EXPECT_EQ(operand(0, 0), "T (predefined)");
    EXPECT_EQ(operand(0, 1), "A");
    EXPECT_EQ(operand(1, 0), "T (predefined)");
    // The ALIAS rebinds A even though A is a declared variable, and the first statement keeps its
    // old binding.
    EXPECT_EQ(operand(1, 1), "B");
    EXPECT_EQ(operand(2, 0), "T");
    EXPECT_EQ(operand(2, 1), "B");
}

// Node numbers follow first appearance, from Vout as 0 to LIVE as 12. A node named again keeps its
// number, so IN inside the second SENSE is still 1.
TEST(Declarations, NodesOutputsAndSenses) {
    const Compiled c("ALIAS OUT=Vout\nNODE V(OUT) = 2.5, IN\nNODE I(SRC, GND), R(LOAD)\n"
                     "NODE SENSE(A, B), V, I\nNODE LIVE X, SENSE(S1, IN), V(O2)\nNODE LIVE");
    ASSERT_TRUE(c.ok) << c.message;
    const Program& rt = c.rt();
    EXPECT_TRUE(rt.hasNodes);
    EXPECT_EQ(rt.nodeNames, (std::vector<std::string>{"Vout", "IN", "SRC", "GND", "LOAD", "A", "B", "V", "I", "X",
                                                      "S1", "O2", "LIVE"}));

    const Variable& out = c.var("OUT");
    EXPECT_EQ(out.pinName, "Vout");
    EXPECT_EQ(out.output, 0);
    ASSERT_NE(out.init, nullptr);
    EXPECT_EQ(out.init->number, 2.5);
    EXPECT_EQ(c.var("IN").output, -1);
    // An index of -1 means no output or no sense. IN stays at -1 although it is the second pin of
    // a SENSE.
    EXPECT_EQ(c.var("IN").sense, -1);

    ASSERT_EQ(rt.outputs.size(), 4u);
    // Each output has a ramp at the same index.
    ASSERT_EQ(rt.ramps.size(), 4u);
    EXPECT_FALSE(rt.outputs[0].isCurrent);
    EXPECT_EQ(rt.outputs[0].nodeB, -1);
    EXPECT_TRUE(rt.outputs[1].isCurrent);
    EXPECT_EQ(rt.outputs[1].nodeA, 2);
    EXPECT_EQ(rt.outputs[1].nodeB, 3);
    EXPECT_TRUE(rt.outputs[2].isResistance);
    // A resistance output starts at 1e12, so it hardly conducts until the script sets it; a
    // current output starts at 0.
    EXPECT_EQ(rt.ramps[2].from, 1e12);
    EXPECT_EQ(rt.ramps[2].to, 1e12);
    EXPECT_EQ(rt.ramps[1].from, 0);

    const Variable& a = c.var("A");
    EXPECT_EQ(a.nodeA, 5);
    EXPECT_EQ(a.nodeB, 6);
    EXPECT_EQ(a.sense, 0);
    ASSERT_EQ(rt.senses.size(), 2u);
    EXPECT_EQ(rt.senses[1].nodeA, 10);
    EXPECT_EQ(rt.senses[1].nodeB, 1);

    // V and I without '(' are plain inputs; LIVE reaches inputs and senses only.
    EXPECT_EQ(c.var("V").cls, VarClass::Node);
    // X, S1 and IN are live in the order in which the LIVE statement names them. The output O2 is
    // left out.
    EXPECT_EQ(rt.liveNodes, (std::vector<int32_t>{9, 10, 1}));
    // NODE LIVE with nothing after it declares a node called LIVE.
    EXPECT_EQ(c.var("LIVE").nodeA, 12);
}

TEST(Declarations, PowerPins) {
    const Compiled c("PIN P\nALIAS VCC=Supply\nPOWER VCC, GND");
    ASSERT_TRUE(c.ok) << c.message;
    // An ALIAS does not rename a power pin: the list has VCC and not Supply.
    EXPECT_EQ(c.rt().powerPins, (std::vector<std::string>{"VCC", "GND"}));
    EXPECT_EQ(c.var("GND").cls, VarClass::Power);
    // P, VCC and GND count as declarations, and the ALIAS adds none.
    EXPECT_EQ(c.rt().declarations.size(), 3u);
}

}  // namespace
}  // namespace velmo
