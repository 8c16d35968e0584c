// Parts whose scripts are the same text run one compiled program, each
// with its own state; the program goes with the last part that runs it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interpreter/runtime.h"
#include "tests/support/engine_internals.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace velmo::testing {
namespace {

const std::string kCounter = "PIN P\nINT N\nON EVENT EI_INPUT\n  N = N + 1\n  PRINT N\nENDON\n";

TEST(SharedProgram, SameTextSharesOneProgramAndEachPartKeepsItsState) {
    Engine first, second, other;
    std::string message;
    ASSERT_TRUE(first.compile(kCounter, message)) << message;
    ASSERT_TRUE(second.compile(kCounter, message)) << message;
    ASSERT_TRUE(other.compile(kCounter + "\n", message)) << message;
    EXPECT_EQ(&programOf(first), &programOf(second));
    EXPECT_NE(&programOf(first), &programOf(other));

    TestHost a, b;
    ASSERT_TRUE(first.boot(a, message) && second.boot(b, message)) << message;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(first.onInputChange(a, message)) << message;
    ASSERT_TRUE(second.onInputChange(b, message)) << message;
    EXPECT_EQ(a.logTexts(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(b.logTexts(), (std::vector<std::string>{"1"}));
}

TEST(SharedProgram, TheProgramGoesWithTheLastPartThatRunsIt) {
    std::weak_ptr<const Program> program;
    std::string message;
    {
        auto first = std::make_unique<Engine>();
        ASSERT_TRUE(first->compile(kCounter, message)) << message;
        program = runtimeOf(*first).shared;
        {
            Engine second;
            ASSERT_TRUE(second.compile(kCounter, message)) << message;
        }
        EXPECT_FALSE(program.expired());
        // A part compiled again runs the program of its new text.
        ASSERT_TRUE(first->compile("PIN Q\n", message)) << message;
        EXPECT_TRUE(program.expired());
    }
    // The next part with that text compiles it afresh.
    Engine again;
    ASSERT_TRUE(again.compile(kCounter, message)) << message;
    EXPECT_EQ(programOf(again).code.size(), 3u);
}

TEST(SharedProgram, AFailedCompileIsNotShared) {
    Engine first, second;
    std::string message;
    const std::string broken = "PIN A\nX = OR 2\n";
    EXPECT_FALSE(first.compile(broken, message));
    EXPECT_EQ(message, "line 2: unknown statement or undeclared variable X");
    EXPECT_FALSE(second.compile(broken, message));
    EXPECT_EQ(message, "line 2: unknown statement or undeclared variable X");
    EXPECT_NE(&programOf(first), &programOf(second));
}

}  // namespace
}  // namespace velmo::testing
