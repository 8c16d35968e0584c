// Numeric subtrees run as instructions; everything else walks the tree.
// Both must give the same text, the same errors and the same lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/compile.h"
#include "interpreter/interpreter.h"
#include "lowering/lowering.h"
#include "scheduler/boot.h"
#include "tests/interpreter/script_run.h"

namespace velmo::testing {
namespace {

// A part running `text` compiled with or without numeric code.
struct Part {
    std::shared_ptr<const Program> program;
    std::unique_ptr<PartState> state;
    TestHost host;
    std::string error;

    // When compiling fails, the constructor stops with `state` still null and the first compile
    // message in `error`, so callers test `state` before they boot. Otherwise `withCode` is the
    // one thing that differs between two parts built from the same text.
    Part(const std::string& text, bool withCode) {
        auto compiled = std::make_shared<Program>();
        if (!compileScript(text, *compiled)) {
            error = messageText(compiled->errors.at(0));
            return;
        }
        // Lowering changes the program, so it has to happen before the program is handed on as
        // const and the state is built from it.
        lowerStatements(*compiled, withCode);
        program = compiled;
        state = std::make_unique<PartState>(program);
        // The runtime keeps a pointer to this object's own member, so a Part has to stay where it
        // was constructed.
        state->rt.host = &host;
    }
    bool boot() {
        if (bootProgram(*state)) return true;
        error = state->rt.runError ? messageText(*state->rt.runError) : "";
        return false;
    }
};

// Boots "PIN P / declarations / SEED 5 / PRINT expression" with or without
// numeric code; the printed line or the run error.
std::string run(const std::string& expression, bool withCode, bool* hadCode = nullptr) {
    const std::string text = "PIN P\nINT I = 7, A[0..3]\nFLOAT X = -2.5\nA[1] = 10 : A[2] = -3\nSEED 5\nPRINT " +
                             expression + "\n";
    Part part(text, withCode);
    if (!part.state) return "compile: " + part.error;
    if (hadCode != nullptr) {
        // Instructions of its own, either before the PRINT's item or for
        // the tree walk to run.
        const Program& program = *part.program;
        // PRINT is the last statement, so its start index leads to the first instruction made for
        // it. Any kind other than the four print kinds there means that work was lowered ahead of
        // the print.
        const Instruction& first = program.instructions[program.statementStart[program.code.size() - 1]];
        *hadCode = program.code.back().items.at(0)->segment >= 0 ||
                   (first.kind != Instruction::Print && first.kind != Instruction::PrintValue &&
                    first.kind != Instruction::PrintNumber && first.kind != Instruction::PrintText);
    }
    if (!part.boot()) return part.error;
    const auto log = part.host.logTexts();
    return log.empty() ? "" : log.back();
}

// Boots "PIN P / declarations / statements" with or without numeric code;
// the log lines joined by "|", then the run error if there is one.
std::string runStatements(const std::string& statements, bool withCode, bool* hadStoreCode = nullptr) {
    const std::string text = "PIN P\nINT I = 7, A[0..3]\nFLOAT X = -2.5, F[2]\n" + statements + "\n";
    Part part(text, withCode);
    if (!part.state) return "compile: " + part.error;
    // Looks at the first instruction of statement 0 alone, so the store under test has to come
    // first in `statements`.
    if (hadStoreCode != nullptr)
        *hadStoreCode = part.program->instructions[part.program->statementStart[0]].kind != Instruction::Assign;
    const bool ok = part.boot();
    std::string out;
    // The log is gathered even after a failed boot, so lines printed before the error take part in
    // the comparison.
    for (const std::string& line : part.host.logTexts()) out += line + "|";
    return ok ? out : out + part.error;
}

TEST(NumericCode, AgreesWithTheTreeWalk) {
    const char* expressions[] = {
        "I + 1", "I - X", "X * 3", "I / 2", "I / 0", "7 / (I - 7)", "I % 3", "-I % 3", "X % 2", "I % 0.5",
        "1e19 % 7", "-9e18 % 7", "9.3e18 % 4", "(0 - SQRT(-1)) % 3", "(1e300 * 1e300) % 3", "I % -1",
        "I << 2", "I >> 1", "-1 >> 99", "1 << 64", "I & 3", "I | 8", "I ^ 5", "~I", "-X", "!I", "NOT 0",
        "I < X", "I <= 7", "X > -3", "X >= X", "I = 7", "I != 7", "SQRT(-1) = SQRT(-1)", "SQRT(-1) != 1",
        "0 AND 1 / 0", "X * 0 AND 1", "-0 && I", "I OR 1 / 0", "I AND X", "0 OR 0", "I AND 1 / 0",
        "A[1] + A[2]", "A[I - 6]", "A[1.5]", "A[I]", "A[-1]", "A[SQRT(-1)]",
        "SIN(X) + COS(I)", "MIN(I, X)", "MAX(SQRT(-1), I)", "ABS(X) * 2", "LIMIT(I, 0, 5)", "ADC(X + 5, 5, 8)",
        "BIT(I, 1)", "BCD(I * 9)", "POW(2, I)", "INT(X) + FRAC(X)", "ROUND(X)", "RANDOM + RANDOM", "EVTID * 2",
        "PI * 2", "TRUE + FALSE", "TIME + 1", "1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + (9 + (10 + (11 + (12 + "
        "(13 + (14 + (15 + (16 + (17 + (18 + (19 + (20 + (21 + (22 + (23 + (24 + (25 + (26 + (27 + (28 + (29 + "
        "(30 + (31 + (32 + (33 + I))))))))))))))))))))))))))))))))",
    };
    for (const char* expression : expressions) {
        bool hadCode = false;
        const std::string withCode = run(expression, true, &hadCode);
        EXPECT_EQ(withCode, run(expression, false)) << expression;
        EXPECT_FALSE(withCode.empty()) << expression;
    }
    // Without this check the loop could pass by comparing the tree walk with itself. A sum with a
    // string operand must stay with the tree.
    bool hadCode = false;
    run("I + 1", true, &hadCode);
    EXPECT_TRUE(hadCode);
    run("\"A\" + 1", true, &hadCode);
    EXPECT_FALSE(hadCode);
}

TEST(NumericCode, ArrayElementStoresAgreeWithTheTreeWalk) {
    // An INT element truncates toward zero, so 2.7 and -2.7 print as "2-2", yet 1e300 and NaN are
    // stored unchanged. An index is rounded instead: 3.6 becomes 4 and falls outside. A[9] = 1 / 0
    // reports the index, which shows that it is checked before the value is computed.
    const std::pair<const char*, const char*> cases[] = {
        {"A[1] = 2.7 : A[2] = -2.7 : PRINT A[1]; A[2]", "2-2|"},
        {"A[I - 6] = X * 2 : PRINT A[1]", "-5|"},
        {"F[1] = X / 4 : PRINT F[1]", "-0.625|"},
        {"A[1] = 1e300 : A[2] = SQRT(-1) : PRINT A[1]; A[2]", "1e+300-nan|"},
        {"A[3.6] = 1", "line 4: index 4 outside A[0..3]"},
        {"A[9] = 1 / 0", "line 4: index 9 outside A[0..3]"},
        {"A[1] = 1 / 0", "line 4: division by zero"},
        {"FOR I = 0 TO 3\n A[I] = I * I\nNEXT\nPRINT A[0]; A[1]; A[2]; A[3]", "0149|"},
    };
    // Comparing with the tree and with a fixed text catches a mistake that both ways of running
    // would share.
    for (const auto& [statements, expected] : cases) {
        const std::string withCode = runStatements(statements, true);
        EXPECT_EQ(withCode, runStatements(statements, false)) << statements;
        EXPECT_EQ(withCode, expected) << statements;
    }
    bool hadStoreCode = false;
    runStatements("A[I - 6] = X * 2", true, &hadStoreCode);
    EXPECT_TRUE(hadStoreCode);
    runStatements("A[1] = \"7\"", true, &hadStoreCode);
    EXPECT_FALSE(hadStoreCode);
}

TEST(NumericCode, ErrorsKeepTheirMessages) {
    // I % 0.5 fails because the divisor is cut to the integer 0. 9.3e18 is beyond the 64-bit range
    // and saturates at 9223372036854775807, which leaves 3 when divided by 4.
    const std::pair<const char*, const char*> cases[] = {
        {"I / 0", "line 6: division by zero"},
        {"I % 0.5", "line 6: division by zero"},
        {"A[I]", "line 6: index 7 outside A[0..3]"},
        {"0 AND 1 / 0", "0"},
        {"A[1] + A[2]", "7"},
        {"9.3e18 % 4", "3"},
    };
    // Only the lowered form runs here; the same expressions are in the list of
    // AgreesWithTheTreeWalk, which ties the tree's text to these results.
    for (const auto& [expression, expected] : cases) EXPECT_EQ(run(expression, true), expected) << expression;
}

}  // namespace
}  // namespace velmo::testing
