// Scripts a part may carry by accident or malice: the compiler must answer
// each with a result or one "line N: ..." message, never a crash.
#include <pthread.h>

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/frontend/compile_cases.h"
#include "tests/support/sanitizers.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

struct Result {
    bool ok = false;
    std::string message;
};

Result compile(const std::string& script) {
    Engine engine;
    Result r;
    r.ok = engine.compile(script, r.message);
    return r;
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

const char* const kPrefix = "PIN Q\nINT A[4], X\n";  // the expression sits on line 3
const char* const kTooDeep = "line 3: expression nested too deeply";

struct NestingCase {
    const char* name;
    std::string open;   // repeated before the operand
    std::string close;  // repeated after it
};

// Each form is accepted at 255 levels (plus the statement's own expression)
// and refused one level further, long before the stack is at risk.
TEST(HostileInput, ExpressionNestingIsBoundedAt256) {
    const NestingCase cases[] = {
        {"parentheses", "(", ")"},   {"call arguments", "ABS(", ")"}, {"index suffixes", "A[", "]"},
        {"unary minus", "-", ""},    {"unary plus", "+", ""},          {"NOT", "NOT ", ""},
        {"mixed", "-(", ")"},
    };
    for (const NestingCase& c : cases) {
        const size_t levelsPerRepeat = c.name == std::string("mixed") ? 2 : 1;
        const size_t fits = 255 / levelsPerRepeat;
        const Result ok = compile(kPrefix + ("X = " + repeat(c.open, fits) + "1" + repeat(c.close, fits)));
        EXPECT_TRUE(ok.ok) << c.name << ": " << ok.message;
        const Result deep = compile(kPrefix + ("X = " + repeat(c.open, fits + 1) + "1" + repeat(c.close, fits + 1)));
        EXPECT_FALSE(deep.ok) << c.name;
        EXPECT_EQ(deep.message, kTooDeep) << c.name;
        const Result huge = compile(kPrefix + ("X = " + repeat(c.open, 20000) + "1" + repeat(c.close, 20000)));
        EXPECT_EQ(huge.message, kTooDeep) << c.name;
    }
}

// A chain of binary operators needs no parser recursion, but its left-deep
// tree is walked recursively by the evaluator and the destructor.
TEST(HostileInput, ExpressionTreeHeightIsBoundedAt1000) {
    for (const char* op : {"+", "*", " AND ", "<<", "="}) {
        const Result ok = compile(kPrefix + ("X = 1" + repeat(op + std::string("1"), 999)));
        EXPECT_TRUE(ok.ok) << op << ": " << ok.message;
        const Result tall = compile(kPrefix + ("X = 1" + repeat(op + std::string("1"), 1000)));
        EXPECT_EQ(tall.message, kTooDeep) << op;
    }
    EXPECT_EQ(compile(kPrefix + ("X = 1" + repeat("+1", 500000))).message, kTooDeep);
    // Height grows through any child: unary operators, call arguments, indices.
    EXPECT_EQ(compile(kPrefix + ("X = -(1" + repeat("+1", 999) + ")")).message, kTooDeep);
    EXPECT_EQ(compile(kPrefix + ("X = MAX(1, 1" + repeat("+1", 999) + ")")).message, kTooDeep);
    EXPECT_EQ(compile(kPrefix + ("X = A[1" + repeat("+1", 999) + "]")).message, kTooDeep);
    EXPECT_TRUE(compile(kPrefix + ("X = A[1" + repeat("+1", 998) + "]")).ok);
}

struct StackJob {
    std::string script;
    Result result;
};

// The simulator may give the part a thread with a 1 MB stack.
Result compileOnSmallStack(const std::string& script) {
#if defined(VELMO_UNDER_ASAN)
    constexpr size_t kStack = 16u << 20;  // instrumented frames are several times larger
#else
    constexpr size_t kStack = 1u << 20;
#endif
    StackJob job{script, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStack);
    pthread_t thread;
    const auto body = [](void* p) -> void* {
        auto* j = static_cast<StackJob*>(p);
        j->result = compile(j->script);
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.result;
}

TEST(HostileInput, DeepestAcceptedNestingFitsA1MbStack) {
    const std::string deepBlocks = repeat("IF X THEN\n", 255);
    const std::string ends = repeat("ENDIF\n", 255);
    const std::string deepValue = "X = " + repeat("-(", 127) + "1" + repeat(")", 127) + "\n";
    const Result r = compileOnSmallStack(kPrefix + deepBlocks + deepValue + ends);
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(HostileInput, OddBytes) {
    const std::string nul(1, '\0');
    struct Case { std::string script; std::string message; };  // empty message: compiles
    const Case cases[] = {
        {"PIN Q\nQ = 1" + nul, "line 2: unexpected character '\\x00'"},
        {"PIN Q\nQ = 1 \"a" + nul + "\\\nb\"", "line 2: end of statement expected, found \"a\\x00\\x0ab\""},
        {"PIN Q\nPRINT \"a" + nul + "b\" ' c" + nul + "d\n", ""},
        {"PIN Q\nPRINT \"caf\xC3\xA9\" // \xFF\xFE", ""},
        {"PIN Q\nQ = \xFF", "line 2: unexpected character '\\xff'"},
        {"PIN Q\n\xE2\x80\x9CX\xE2\x80\x9D", "line 2: unexpected character '\\xe2'"},
        {"PIN Q\nQ = 1 \"caf\xC3\xA9\"", "line 2: end of statement expected, found \"caf\\xc3\\xa9\""},
        {"\xEF\xBB\xBFPIN Q\r\nQ = 1\r\n", ""},
        {"PIN Q\r\nQ = 1\r\n\r\n", ""},
    };
    for (const Case& c : cases) testing_support::expectCompileResult(c.script, c.message);
}

TEST(HostileInput, LongLinesAndLargeScripts) {
    // One line of 20,000 statements, a 1 MB string literal, a 1 MB word.
    EXPECT_TRUE(compile("PIN Q\nINT X\n" + repeat("X = X + 1 : ", 20000)).ok);
    const Result literal = compile("PIN Q\nPRINT \"" + std::string(1 << 20, 'x') + "\"");
    EXPECT_TRUE(literal.ok) << literal.message;
    const Result word = compile("PIN Q\n" + std::string(1 << 20, 'W') + " = 1");
    EXPECT_EQ(word.message.substr(0, 8), "line 2: ");
    // 2 MB of script, 140,000 lines parsed before the error on the last one.
    const std::string many = "PIN Q\nINT X\n" + repeat("X = X + 1\nIF X > 3 THEN X = 0\n", 70000);
    EXPECT_EQ(compile(many + "X = (1 +\n").message, "line 140003: expression expected, found end of line");
}

// Random scripts from script-like fragments: every compile ends with a result
// or a message of the "line N: " form.
TEST(HostileInput, RandomFragmentsNeverCrash) {
    const char* fragments[] = {
        "PIN", "INT", "Q", "X", "A", "[", "]", "(", ")", "=", "+", "-", "*", "/", "%", "..", ",", ":", "\n",
        "IF", "THEN", "ELSE", "ENDIF", "WHILE", "WEND", "FOR", "TO", "NEXT", "ON", "EVENT", "ENDON", "\"s\"",
        "1", "$FF", "%1", "1e999", "0x", "V(", "I(", "MAX(", "NOT", "AND", "CASE", "SWITCH", "ENDSW", "GOTO",
        "L:", "ALIAS", "NODE", "CONTROL", "I2C", "SPI", "UART", "BAUD", "ADDRESS", "MODE", "'", "//", "*",
        "\"", "\\", "\x80", " ", "REM", "PRINT", "WAIT", "SLEEP", "DATA", "READ", "MAP", "TIMER", "AFTER",
    };
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
    std::uniform_int_distribution<int> length(1, 60);
    for (int i = 0; i < 3000; ++i) {
        std::string script = "PIN Q\nINT A[4], X\n";
        for (int n = length(random); n > 0; --n) script += std::string(fragments[pick(random)]) + " ";
        const Result r = compile(script);
        if (!r.ok) {
            ASSERT_EQ(r.message.rfind("line ", 0), 0u) << script << "\n" << r.message;
            ASSERT_NE(r.message.find(": "), std::string::npos) << script;
        }
    }
}

}  // namespace
}  // namespace velmo
