#include <string>

#include <gtest/gtest.h>

#include "frontend/operators.h"
#include "tests/frontend/expr_text.h"
#include "tests/support/engine_internals.h"

namespace velmo {
namespace {

using testing_support::exprText;
using testing_support::lastAssignedValue;

// Names every expression below may use.
const char* const kDeclarations =
    "PIN P\n"
    "INT A, B, C, X, MIN\n"
    "STRING S\n"
    "FLOAT ARR[8]\n"
    "NODE V(OUT), IN, SENSE(S1, S2), I(SRC)\n"
    "POWER VCC\n";

// Holds copies and no references, since the Engine and its Program are gone when compileValue
// returns.
struct Compiled {
    bool ok = false;
    std::string message;
    std::string tree;
    std::vector<std::string> warnings;
};

Compiled compileValue(const std::string& expression) {
    Engine engine;
    Compiled out;
    out.ok = engine.compile(std::string(kDeclarations) + "X = " + expression, out.message);
    // The tree is read after a successful compile only; after a failure it stays empty. Warnings
    // are copied either way.
    if (out.ok) out.tree = exprText(programOf(engine), lastAssignedValue(programOf(engine)));
    out.warnings = engine.warnings();
    return out;
}

// The tree is in prefix form, with the operator in its internal spelling: AND appears as && and
// MOD as %.
struct ShapeCase {
    const char* expression;
    const char* tree;
};

class ExpressionShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ExpressionShape, ParsesTo) {
    const Compiled c = compileValue(GetParam().expression);
    ASSERT_TRUE(c.ok) << GetParam().expression << ": " << c.message;
    EXPECT_EQ(c.tree, GetParam().tree) << GetParam().expression;
}

// The rows show that shifts bind like * and tighter than +, so A + B << 2 shifts B alone. The
// operators & and | share one level and group from the left, and both bind tighter than =, so A &
// 1 = 1 tests the masked bit. Ordering comparisons bind tighter than =, and AND binds tighter than
// OR.
INSTANTIATE_TEST_SUITE_P(Precedence, ExpressionShape, testing::Values(
    ShapeCase{"1 + 2 * 3", "(+ 1 (* 2 3))"},
    ShapeCase{"8 - 3 - 2", "(- (- 8 3) 2)"},
    ShapeCase{"A + B << 2", "(+ A (<< B 2))"},
    ShapeCase{"A * B << 2", "(<< (* A B) 2)"},
    ShapeCase{"A & 1 = 1", "(= (& A 1) 1)"},
    ShapeCase{"A | B & C", "(& (| A B) C)"},
    ShapeCase{"A < B < C", "(< (< A B) C)"},
    ShapeCase{"A = 1 OR B = 2 AND C", "(|| (= A 1) (&& (= B 2) C))"},
    ShapeCase{"A < B = B >= C", "(= (< A B) (>= B C))"},
    ShapeCase{"(1 + 2)", "(+ 1 2)"},
    ShapeCase{"(1 + 2) * 3", "(* (+ 1 2) 3)"},
    ShapeCase{"A MOD 3 + B % 2", "(+ (% A 3) (% B 2))"},
    ShapeCase{"A ^ B / C", "(^ A (/ B C))"}));

// NOT binds tighter than a comparison, so NOT A = B compares the negated A with B. A unary plus
// leaves no node in the tree. Inside an expression = and == are the same comparison.
INSTANTIATE_TEST_SUITE_P(UnaryAndSpellings, ExpressionShape, testing::Values(
    ShapeCase{"NOT A = B", "(= (! A) B)"},
    ShapeCase{"-X * B", "(* (- X) B)"},
    ShapeCase{"- -X", "(- (- X))"},
    ShapeCase{"NOT NOT X", "(! (! X))"},
    ShapeCase{"!A && ~B", "(&& (! A) (~ B))"},
    ShapeCase{"+X", "X"},
    ShapeCase{"+-+X", "(- X)"},
    ShapeCase{"A == B", "(= A B)"},
    ShapeCase{"A <> B", "(!= A B)"},
    ShapeCase{"A != B", "(!= A B)"},
    ShapeCase{"A AND B", "(&& A B)"},
    ShapeCase{"A OR B || C", "(|| (|| A B) C)"}));

// MIN is both a declared variable and a function, and the '(' after it decides which is meant.
// MAX() compiles with no arguments. Number forms are converted while compiling: $1F is 31, %101 is
// 5 and 2.5k is 2500.
INSTANTIATE_TEST_SUITE_P(Primaries, ExpressionShape, testing::Values(
    ShapeCase{"\"abc\" + 2.5k", "(+ \"abc\" 2500)"},
    ShapeCase{"$1F + %101 + 0x10", "(+ (+ 31 5) 16)"},
    ShapeCase{"MAX(1, A + 1, 3)", "(MAX 1 (+ A 1) 3)"},
    ShapeCase{"MAX()", "(MAX)"},
    ShapeCase{"MIN(1, 2) + MIN", "(+ (MIN 1 2) MIN)"},
    ShapeCase{"ABS(-A)", "(ABS (- A))"},
    ShapeCase{"ARR[A + 1]", "ARR[(+ A 1)]"},
    ShapeCase{"ARR[1..4]", "ARR[1..4]"},
    ShapeCase{"S[2, 3]", "S[2,3]"},
    ShapeCase{"ARR[ARR[1]]", "ARR[ARR[1]]"},
    ShapeCase{"V(OUT)", "(V OUT)"},
    ShapeCase{"V(OUT, IN)", "(V OUT IN)"},
    ShapeCase{"I(S1) + I(SRC) + I(OUT)", "(+ (+ (I S1) (I SRC)) (I OUT))"},
    ShapeCase{"TIME + TRUE + EI_BOOT", "(+ (+ TIME TRUE) EI_BOOT)"},
    ShapeCase{"INT(A) + ROUND(2)", "(+ (INT A) (ROUND 2))"},
    ShapeCase{"P", "P"}));

// The expected tree is And(Ne(A, B), Mod(Negate(Max(A)), 2)): the unary minus applies to the call
// before MOD does.
TEST(Expression, NodesCarryOpCodesAndLines) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile(std::string(kDeclarations) + "\nX = A <> B AND -MAX(A) MOD 2", message)) << message;
    const Expr* e = lastAssignedValue(programOf(engine));
    ASSERT_EQ(e->kind, Expr::Binary);
    EXPECT_EQ(e->op, Op::And);
    EXPECT_EQ(e->line, 8);
    EXPECT_EQ(e->args[0]->op, Op::Ne);
    const Expr& mod = *e->args[1];
    EXPECT_EQ(mod.op, Op::Mod);
    EXPECT_EQ(mod.text, "%");
    EXPECT_EQ(mod.args[0]->kind, Expr::Unary);
    EXPECT_EQ(mod.args[0]->op, Op::Negate);
    EXPECT_EQ(mod.args[0]->args[0]->kind, Expr::Call);
    EXPECT_EQ(mod.args[0]->args[0]->op, Op::Max);
    EXPECT_EQ(mod.args[1]->kind, Expr::Number);
    // A node that names no variable has var -1, because 0 is a valid index.
    EXPECT_EQ(mod.args[1]->var, -1);
}

TEST(Expression, OpCodeTable) {
    EXPECT_EQ(opCode("+"), Op::Add);
    EXPECT_EQ(opCode("||"), Op::Or);
    EXPECT_EQ(opCode("V"), Op::V);
    EXPECT_EQ(opCode("LIMIT"), Op::Limit);
    // An unknown spelling gives 0. The table knows || but not the word OR, and the lookup is
    // case-sensitive. The second argument asks for the unary meaning, which separates Negate from
    // subtraction.
    EXPECT_EQ(opCode("OR"), 0);
    EXPECT_EQ(opCode("abs"), 0);
    EXPECT_EQ(opCode("-", true), Op::Negate);
    EXPECT_EQ(opCode("!", true), Op::Not);
    EXPECT_EQ(opCode("~", true), Op::Invert);
    std::vector<std::string> callable;
// VELMO_FUNCTIONS expands this macro once per table entry. Its parameters must match the fields of
// an entry even though only the spelling is used here.
#define VELMO_CALLABLE(code, name, spelling, fewest, most, form) \
    if (isBuiltinFunction(spelling)) callable.push_back(spelling);
    VELMO_FUNCTIONS(VELMO_CALLABLE)
#undef VELMO_CALLABLE
    EXPECT_EQ(callable.size(), 29u);
    // The order is that of the table, so a function added at either end changes these two checks
    // as well as the count.
    EXPECT_EQ(callable.front(), "ABS");
    EXPECT_EQ(callable.back(), "LIMIT");
    EXPECT_FALSE(isBuiltinFunction("V"));
    EXPECT_FALSE(isBuiltinFunction("I"));
}

struct WarningCase {
    const char* expression;
    const char* warning;  // empty: none
};

class LogicalMaskWarning : public testing::TestWithParam<WarningCase> {};

TEST_P(LogicalMaskWarning, Warns) {
    const Compiled c = compileValue(GetParam().expression);
    ASSERT_TRUE(c.ok) << c.message;
    // An empty C string has its terminator as first character.
    if (*GetParam().warning == 0) {
        EXPECT_TRUE(c.warnings.empty()) << GetParam().expression;
    } else {
        ASSERT_EQ(c.warnings.size(), 1u) << GetParam().expression;
        EXPECT_EQ(c.warnings[0], GetParam().warning);
    }
}

// The warning needs the word AND or OR and a number other than 0 or 1 on either side. The spelling
// && does not warn. TRUE is a name and -1 a unary minus applied to 1, so neither counts as such a
// number, but (3) does because parentheses leave no node.
INSTANTIATE_TEST_SUITE_P(Cases, LogicalMaskWarning, testing::Values(
    WarningCase{"X AND 255", "line 7: AND is logical (true/false); for a bit mask use &"},
    WarningCase{"2 OR X", "line 7: OR is logical (true/false); for a bit mask use |"},
    WarningCase{"X AND 1", ""}, WarningCase{"X AND 0", ""}, WarningCase{"X && 255", ""},
    WarningCase{"X AND TRUE", ""}, WarningCase{"X AND -1", ""}, WarningCase{"X AND (3)", "line 7: AND is logical (true/false); for a bit mask use &"}));

struct ErrorCase {
    const char* expression;
    const char* message;
};

class ExpressionError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionError, FirstMessage) {
    const Compiled c = compileValue(GetParam().expression);
    EXPECT_FALSE(c.ok) << GetParam().expression;
    EXPECT_EQ(c.message, GetParam().message) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(Messages, ExpressionError, testing::Values(
    ErrorCase{"", "line 7: expression expected, found end of script"},
    ErrorCase{"1 +\nB = 1", "line 7: expression expected, found end of line"},
    ErrorCase{"*2", "line 7: expression expected, found '*'"},
    ErrorCase{"(1 + 2", "line 7: ')' expected, found end of script"},
    ErrorCase{"NOPE + 1", "line 7: variable NOPE not declared"},
    ErrorCase{"FOO(1)", "line 7: unknown function FOO"},
    ErrorCase{"MAX 3", "line 7: '(' expected after function MAX"},
    ErrorCase{"THEN", "line 7: unexpected keyword THEN"},
    ErrorCase{"INT + 1", "line 7: '(' expected after function INT"},
    ErrorCase{"VCC + 1", "line 7: VCC is a POWER pin (shown on the part only); declare it with NODE VCC to read its voltage"},
    ErrorCase{"V(VCC)", "line 7: VCC is a POWER pin (shown on the part only); declare it with NODE VCC to read its voltage"},
    ErrorCase{"V(3)", "line 7: NODE name expected in V(...)"},
    ErrorCase{"V(A)", "line 7: A is not a NODE (V() reads analogue pins)"},
    ErrorCase{"V(NOPE)", "line 7: NOPE is not a NODE (V() reads analogue pins)"},
    ErrorCase{"V(OUT, IN, S1)", "line 7: ')' expected, found ','"},
    ErrorCase{"V(OUT", "line 7: ')' expected, found end of script"},
    ErrorCase{"I(IN)", "line 7: IN is not a NODE output or SENSE (I() reads NODE V(...) / I(...) / SENSE(...))"},
    ErrorCase{"I(A)", "line 7: A is not a NODE output or SENSE (I() reads NODE V(...) / I(...) / SENSE(...))"},
    ErrorCase{"I(\"x\")", "line 7: NODE output name expected in I(...)"},
    ErrorCase{"I(OUT, IN)", "line 7: ')' expected, found ','"},
    ErrorCase{"ARR[1", "line 7: ']' expected, found end of script"},
    ErrorCase{"ARR[1..]", "line 7: expression expected, found ']'"},
    ErrorCase{"MAX(1,)", "line 7: expression expected, found ')'"},
    ErrorCase{"X +\n\n", "line 7: expression expected, found end of line"}));

TEST(Expression, ParenthesesDoNotContinueALine) {
    Engine engine;
    std::string message;
    // NOPE is not declared, so if the statement ran on to the next line the message would be about
    // NOPE instead.
    EXPECT_FALSE(engine.compile(std::string(kDeclarations) + "X = (1 +\nNOPE)", message));
    EXPECT_EQ(message, "line 7: expression expected, found end of line");
}

}  // namespace
}  // namespace velmo
