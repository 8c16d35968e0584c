// .check log match patterns: * for any run of characters, ? for any one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testbench/report/log_pattern.h"

namespace velmo::testbench {
namespace {

// What the pattern language says, by the book: a table of which prefix of
// the pattern matches which prefix of the line.
bool byTheBook(const std::string& line, const std::string& pattern) {
    std::vector<std::vector<bool>> m(pattern.size() + 1, std::vector<bool>(line.size() + 1, false));
    m[0][0] = true;
    for (size_t p = 1; p <= pattern.size(); ++p) {
        for (size_t t = 0; t <= line.size(); ++t) {
            const char c = pattern[p - 1];
            if (c == '*') m[p][t] = m[p - 1][t] || (t > 0 && m[p][t - 1]);
            else m[p][t] = t > 0 && m[p - 1][t - 1] && (c == '?' || c == line[t - 1]);
        }
    }
    return m[pattern.size()][line.size()];
}

TEST(LogPattern, MatchesAsDocumented) {
    struct Case {
        const char* pattern;
        const char* line;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"button released at 0.0125*", "button released at 0.0125 s", true},
        {"button released at 0.0125*", "button released at 0.0126", false},
        {"count ?", "count 7", true},
        {"count ?", "count 12", false},
        {"", "", true},
        {"", "x", false},
        {"*", "", true},
        {"a*a", "a", false},             // the first and last pieces may not share a character
        {"a*a", "aa", true},
        {"*ab*ab*", "xabyab", true},
        {"*ab*ab*", "xaby", false},
        {"*a?c*", "abxabc", true},       // a ? piece found after a false start
        {"x*?*y", "xy", false},
        {"x*?*y", "x-y", true},
        {"**", "anything", true},
    };
    for (const Case& c : cases) EXPECT_EQ(LogPattern(c.pattern).matches(c.line), c.matches) << c.pattern << " / " << c.line;
}

// Random lines and patterns over a small alphabet, where pieces recur and
// false starts are common; pieces with ? longer than 64 characters too.
TEST(LogPattern, AgreesWithTheDefinitionOnRandomLines) {
    std::mt19937 random(7);
    const std::string letters = "ab";
    for (int round = 0; round < 20000; ++round) {
        std::string line, pattern;
        const size_t length = random() % 12, patternLength = random() % 8;
        for (size_t i = 0; i < length; ++i) line.push_back(letters[random() % 2]);
        for (size_t i = 0; i < patternLength; ++i) pattern.push_back("ab?*"[random() % 4]);
        ASSERT_EQ(LogPattern(pattern).matches(line), byTheBook(line, pattern)) << pattern << " / " << line;
    }
    for (int round = 0; round < 300; ++round) {
        std::string line, piece;
        for (size_t i = 0; i < 200; ++i) line.push_back(letters[random() % 2]);
        for (size_t i = 0; i < 70 + random() % 60; ++i) piece.push_back("ab??"[random() % 4]);
        const std::string pattern = "*" + piece + "*";
        ASSERT_EQ(LogPattern(pattern).matches(line), byTheBook(line, pattern)) << pattern << " / " << line;
    }
}

}  // namespace
}  // namespace velmo::testbench
