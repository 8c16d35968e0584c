// The script analysis an editor gets: the library's own compile with the
// columns and code of its error, the editor-only warnings, and where each
// name is declared and used.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/compile_messages.h"
#include "velmo/engine.h"
#include "velmo/script_analysis.h"

namespace velmo {
namespace {

struct ErrorCase {
    const char* script;
    int32_t line, column, endColumn;
    const char* code;
};

// The error's columns mark the token the compiler stopped at.
TEST(ScriptAnalysis, TheErrorCarriesItsColumnsAndCode) {
    const ErrorCase cases[] = {
        {"PIN Q\n\n\nX = 1 # 2", 4, 7, 8, "unexpected-character"},
        {"PIN Q\nPRINT \"abc", 2, 7, 8, "unterminated-string"},
        {"PIN Q\n  Q = 1 +\n", 2, 10, 11, "expression-expected"},  // at the line's end
        {"PIN Q\n  Q = FOO + 1\n", 2, 7, 10, "undeclared-variable"},
        {"PIN Q\nQ = \"x\" +\n", 2, 10, 11, "expression-expected"},
        {"PIN Q\nQ = \"a\\\"b\" 5\n", 2, 12, 13, "statement-end-expected"},  // after a string with an escape
        {"PIN Q\nGOTO NOWHERE\n", 2, -1, -1, "label-not-found"},  // found after the parse: no column
        {"PIN Q, Q\n", 1, 8, 9, "name-taken"},
    };
    for (const ErrorCase& c : cases) {
        const ScriptAnalysis a = analyzeScript(c.script);
        ASSERT_FALSE(a.compiled) << c.script;
        ASSERT_FALSE(a.diagnostics.empty()) << c.script;
        const Diagnostic& d = a.diagnostics.back();
        EXPECT_EQ(d.line, c.line) << c.script;
        EXPECT_EQ(d.column, c.column) << c.script;
        EXPECT_EQ(d.endColumn, c.endColumn) << c.script;
        EXPECT_EQ(d.code, c.code) << c.script;
    }
}

TEST(ScriptAnalysis, AnOpenConstructIsANoteOfTheError) {
    const ScriptAnalysis a = analyzeScript("PIN Q\nWHILE Q\n  Q = 0\n");
    ASSERT_EQ(a.diagnostics.size(), 2u);  // the error, and the note line the log shows
    ASSERT_EQ(a.diagnostics[0].notes.size(), 1u);
    EXPECT_EQ(a.diagnostics[0].notes[0].line, 2);
    EXPECT_EQ(a.diagnostics[0].notes[0].text, "the WHILE at line 2 is still open");
    EXPECT_EQ(a.diagnostics[1].id, DiagnosticId::OpenConstruct);
}

struct WarningCase {
    const char* script;
    std::vector<std::string> warnings;  // "line:column code"
};

TEST(ScriptAnalysis, EditorWarningsWhereTheProgramShowsThem) {
    const WarningCase cases[] = {
        {"PIN A, B\nB = A\n", {}},
        {"PIN A, B\nB = 1\n", {"1:5 unused-pin"}},
        {"PIN A\nINT N, M\nN = 1\nA = M\n", {"2:5 unused-variable"}},
        {"PIN A\nINT N\n", {"1:5 unused-pin", "2:5 unused-variable"}},
        {"PIN A\nNPROP G = 2, H = 3\nA = G\n", {"2:14 unread-property"}},
        {"PIN A\nA = 1\nL1:\nL2:\nGOTO L2\n", {"3:1 unused-label"}},
        {"PIN A\nON EVENT EI_I2CWRITE\n  A = 1\nENDON\n", {"2:1 unreachable-handler"}},
        // The bus reads and drives its pins and register array.
        {"PIN SDA, SCL\nINT REG[4]\nI2C SDA, SCL ADDRESS $50 REGISTERS REG\nON EVENT EI_I2CWRITE\nENDON\n", {}},
        // READ and FOR write; DATA and defaults read.
        {"PIN A\nINT I, K = 2, J = K\nFOR I = 1 TO 2\nNEXT\nREAD J\nA = I + J\nDATA 1\n", {}},
        // A script that does not compile gets only its error.
        {"PIN A\nINT N\nN = \n", {"3:4 expression-expected"}},
    };
    for (const WarningCase& c : cases) {
        std::vector<std::string> found;
        for (const Diagnostic& d : analyzeScript(c.script).diagnostics)
            found.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code);
        EXPECT_EQ(found, c.warnings) << c.script;
    }
}

TEST(ScriptAnalysis, DeclarationsCarryWhatAPartMustProvide) {
    const ScriptAnalysis a = analyzeScript(
        "ALIAS CLOCK=Clock In\n"
        "PIN CLOCK, Q[0..3]\n"
        "NPROP TPD = 10n * 2\n"
        "CONTROL VOL = 50, MIN = 0, MAX = 100\n"
        "NODE V(OUT)\n"
        "INT N = 1, R[8]\n"
        "ALIAS C2=CLOCK\n"
        "ON BOOT\n"
        "  Q = N + R[0] + VOL + C2\n"
        "  OUT = TPD\n"
        "ENDON\n");
    ASSERT_TRUE(a.compiled) << a.diagnostics.back().text;
    std::vector<std::string> seen;
    for (const Declaration& d : a.declarations)
        seen.push_back(std::string(symbolKindWord(d.kind)) + " " + d.name + " " + d.type + " " + std::to_string(d.at.line) +
                       ":" + std::to_string(d.at.column) + " bound=" + d.boundTo +
                       (d.isArray ? " [" + std::to_string(d.low) + ".." + std::to_string(d.high) + "]" : "") +
                       (d.defaultText.empty() ? "" : " =" + d.defaultText) + " reads=" + std::to_string(d.reads));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "pin CLOCK PIN 2:5 bound=Clock In reads=1",
                        "pin Q PIN 2:12 bound=Q [0..3] reads=0",
                        "property TPD NPROP 3:7 bound=TPD =10n * 2 reads=1",
                        "control VOL CONTROL 4:9 bound=VOL =50 reads=1",
                        "node OUT NODE 5:8 bound=OUT reads=0",
                        "variable N INT 6:5 bound=N =1 reads=1",
                        "variable R INT 6:12 bound=R [0..7] reads=1",
                        "alias CLOCK ALIAS 1:7 bound=Clock In reads=0",
                        "alias C2 ALIAS 7:7 bound=CLOCK reads=0",
                        "handler ON BOOT ON BOOT 8:1 bound= reads=0",
                    }));
    EXPECT_EQ(a.declarations[1].use, PinUse::Output);
    EXPECT_EQ(a.declarations[0].use, PinUse::Input);
    // C2 on line 9 names the ALIAS; CLOCK's declaration is where PIN names it.
    EXPECT_EQ(declarationAt(a, 9, 25), 8);
    EXPECT_EQ(declarationAt(a, 2, 6), 0);
    EXPECT_EQ(declarationAt(a, 9, 3), 1);
    EXPECT_EQ(declarationAt(a, 9, 1), -1);
    // The ALIAS that names CLOCK's pin before PIN declares it is a use of
    // CLOCK, so that a rename of CLOCK keeps the two together.
    std::vector<std::string> clockUses;
    for (const Reference& r : a.references)
        if (r.declaration == 0) clockUses.push_back(std::to_string(r.at.line) + ":" + std::to_string(r.at.column));
    EXPECT_EQ(clockUses, (std::vector<std::string>{"1:7", "2:5", "7:10"}));
    // The interface a part must provide, with the property's default.
    EXPECT_EQ(a.interface.pins.size(), 5u + 20u);  // CLOCK, Q0..Q3, then CTLA0..CTLA19
    EXPECT_EQ(a.interface.pins[0], "Clock In");
    ASSERT_EQ(a.interface.properties.size(), 1u);
    EXPECT_EQ(a.interface.properties[0].name, "TPD");
    EXPECT_EQ(a.interface.properties[0].defaultText, "10n * 2");
    ASSERT_EQ(a.interface.controls.size(), 1u);
    EXPECT_EQ(a.interface.controls[0].start, "50");
    ASSERT_EQ(a.interface.nodes.size(), 1u);
    EXPECT_EQ(a.interface.nodes[0].roles, std::vector<std::string>{"V output"});
    ASSERT_EQ(a.folds.size(), 1u);
    EXPECT_EQ(a.folds[0].line, 8);
    EXPECT_EQ(a.folds[0].endLine, 11);
}

// What a host reads from the interface before it runs the part: which
// property variable a bad property value stops at, the two NODEs of each
// SENSE item and a CONTROL's numbers and bus pins.
TEST(ScriptAnalysis, InterfaceTellsAHostWhatThePartReads) {
    const ScriptAnalysis a = analyzeScript(
        "PIN P\n"
        "MAP ON MODE\n"
        "ENDMAP\n"
        "NPROP GAIN = 2, TPD = 1n\n"
        "ALIAS SLOW=TPD\n"
        "NPROP SLOW2 = 3\n"
        "CONTROL VOL = -0.5, MIN = -1, MAX = 1\n"
        "CONTROL TONE = 5\n"
        "NODE SENSE(A, B), SENSE(C, A), V(B) = 1\n");
    ASSERT_TRUE(a.compiled) << a.diagnostics.back().text;
    std::vector<std::string> properties;
    for (const auto& p : a.interface.properties)
        properties.push_back(p.name + " " + p.variable + " " + std::to_string(p.line));
    // Property variables first, in the order they are declared, then MAP ON
    // selectors; a selector alone has no variable to blame.
    EXPECT_EQ(properties, (std::vector<std::string>{"GAIN GAIN 4", "TPD TPD 4", "SLOW2 SLOW2 6", "MODE  -1"}));
    ASSERT_EQ(a.interface.senses.size(), 2u);
    EXPECT_EQ(a.interface.senses[0].plus, "A");
    EXPECT_EQ(a.interface.senses[0].minus, "B");
    EXPECT_EQ(a.interface.senses[1].plus, "C");
    EXPECT_EQ(a.interface.senses[1].minus, "A");
    ASSERT_EQ(a.interface.controls.size(), 2u);
    const auto& vol = a.interface.controls[0];
    EXPECT_EQ(vol.firstPin, 1);
    EXPECT_EQ(vol.pinCount, 20);
    EXPECT_EQ(vol.startValue, -0.5);
    EXPECT_EQ(vol.minValue, -1);
    EXPECT_EQ(vol.maxValue, 1);
    EXPECT_EQ(vol.min, "-1");
    EXPECT_EQ(a.interface.controls[1].firstPin, 21);
    EXPECT_EQ(a.interface.controls[1].bus, 'B');
    EXPECT_EQ(a.interface.pins.at(21), "CTLB0");
}

// The analysis compiles exactly as the library does: every example gives
// the Engine's diagnostics, and comments are classed as comments.
TEST(ScriptAnalysis, ExamplesCompileAsTheLibraryCompilesThem) {
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELMO_EXAMPLES)) {
        if (entry.path().extension() != ".velmo") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        Engine engine;
        std::string message;
        const bool compiled = engine.compile(text.str(), message);
        const ScriptAnalysis a = analyzeScript(text.str());
        EXPECT_EQ(a.compiled, compiled) << entry.path();
        const std::vector<Diagnostic> library = engine.diagnostics();
        ASSERT_GE(a.diagnostics.size(), library.size()) << entry.path();
        for (size_t i = 0; i < library.size(); ++i) EXPECT_EQ(messageText(a.diagnostics[i]), messageText(library[i]));
        ASSERT_FALSE(a.tokens.empty());
        EXPECT_EQ(a.tokens.front().cls, TokenClass::Comment) << entry.path();
        ++scripts;
    }
    EXPECT_GT(scripts, 0);
}

// What an analysis holds, one line per item, for comparing two of them.
std::vector<std::string> rendered(const ScriptAnalysis& a) {
    std::vector<std::string> out;
    const auto at = [](const SourceSpan& s) {
        return std::to_string(s.line) + ":" + std::to_string(s.column) + "-" + std::to_string(s.endColumn);
    };
    for (const Diagnostic& d : a.diagnostics)
        out.push_back("diagnostic " + d.code + " " + at({d.line, d.column, d.endColumn}) + " " + messageText(d));
    for (const Declaration& d : a.declarations)
        out.push_back("declaration " + d.name + " " + at(d.at) + " reads=" + std::to_string(d.reads));
    for (const Reference& r : a.references) out.push_back("reference " + std::to_string(r.declaration) + " " + at(r.at));
    for (const ClassifiedToken& t : a.tokens) out.push_back("token " + std::to_string(static_cast<int>(t.cls)) + " " + at(t.at));
    for (const FoldingBlock& f : a.folds) out.push_back("fold " + std::to_string(f.line) + "-" + std::to_string(f.endLine));
    out.push_back("interface pins=" + std::to_string(a.interface.pins.size()));
    return out;
}

// The editor publishes the outline's diagnostics after each change and
// completes the analysis only when asked: both steps together are the
// whole analysis, and the outline alone already has its diagnostics,
// declarations and folds.
TEST(ScriptAnalysis, TheStagedAnalysisIsTheWholeOne) {
    std::vector<std::string> scripts = {
        "PIN Q\nWHILE Q\n  Q = 0\n",              // an error with a note
        "PIN Q\nX = 1 # 2\n",                      // refused by the lexer
        "PIN A, B\nINT N\nlbl:\nALIAS M=N\nON EVENT EI_I2CSTART\nENDON\n",  // warnings
    };
    for (const auto& entry : std::filesystem::directory_iterator(VELMO_EXAMPLES)) {
        if (entry.path().extension() != ".velmo") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        scripts.push_back(text.str());
    }
    for (const std::string& script : scripts) {
        const ScriptAnalysis whole = analyzeScript(script);
        StagedScriptAnalysis staged(script);
        const ScriptAnalysis& outline = staged.outline();
        EXPECT_TRUE(outline.references.empty()) << script;
        EXPECT_TRUE(outline.tokens.empty()) << script;
        ScriptAnalysis expected = whole;
        expected.references.clear();
        expected.tokens.clear();
        EXPECT_EQ(rendered(outline), rendered(expected)) << script;
        EXPECT_EQ(rendered(staged.complete()), rendered(whole)) << script;
        EXPECT_EQ(rendered(staged.complete()), rendered(whole)) << script;  // once only
    }
}

// An editor matches a message by its code: no two messages share one, and
// each is a lower-case, hyphenated name.
TEST(CompileMessages, CodesAreDistinctNames) {
    std::set<std::string> codes;
#define VELMO_CHECK_CODE(name, code)                                                  \
    EXPECT_TRUE(codes.insert(code).second) << code;                                   \
    EXPECT_EQ(std::string(code).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), \
              std::string::npos) << code;
    VELMO_COMPILE_MESSAGES(VELMO_CHECK_CODE)
#undef VELMO_CHECK_CODE
}

}  // namespace
}  // namespace velmo
