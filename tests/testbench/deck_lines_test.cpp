// Decks as SPICE users write them: included files and library sections,
// titles, control blocks and inline comments, each mistake at the file and
// line it is in with the includes that led there.
#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "velmo/diagnostic.h"

namespace velmo::testing {
namespace {

class DeckLines : public BenchTest {
protected:
    // The first mistake of b.cir as a compiler writes it, the scratch
    // folder shortened to its file names.
    std::string mistake() {
        testbench::BenchFile bench;
        Diagnostic error;
        if (testbench::readBench(path("b.cir"), bench, error)) return "read";
        return shorten(compilerLine(error));
    }
    // The records of one kind of line, in the order written.
    template <class Record>
    static std::vector<Record> records(const testbench::BenchFile& bench) {
        std::vector<Record> out;
        for (const Record& r : bench.all<Record>()) out.push_back(r);
        return out;
    }
    std::string notes(const testbench::BenchFile& bench) {
        std::string out;
        for (const Diagnostic& n : bench.notes) out += shorten(compilerLine(n)) + "\n";
        return out;
    }
};

TEST_F(DeckLines, IncludedLinesAreReadWhereTheyAreAndMistakesNameTheWay) {
    std::filesystem::create_directories(path("lib"));
    write("lib/stimuli.inc", "* clocks\n.clock clk 10n\n.include more.inc\n");
    write("lib/more.inc", ".level en 1\n.lib corners.lib slow\n");
    write("lib/corners.lib", ".lib fast\n.param tpd=1n\n.endl\n.lib slow\n.param tpd=9n\n.endl slow\n");
    write("b.cir", ".tran 100n\n.include lib/stimuli.inc\n.pulse rst {tpd} 5n\n");
    testbench::BenchFile bench;
    Diagnostic error;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, error)) << compilerLine(error);
    EXPECT_DOUBLE_EQ(bench.parameters.at("tpd"), 9e-9);   // the slow section only
    const auto stimuli = records<testbench::StimulusLine>(bench);
    ASSERT_EQ(stimuli.size(), 3u);
    ASSERT_EQ(stimuli[2].steps.size(), 3u);
    EXPECT_EQ(stimuli[2].steps[1].first, 9000);

    // A mistake three files down names each line on the way.
    write("lib/corners.lib", ".lib slow\n.param tpd=9n\n.clock clk2 fast\n.endl\n");
    EXPECT_EQ(mistake(), "lib/corners.lib:3: error: the clock period wants a number, not 'fast'\n"
                         "lib/more.inc:2: note: included from here\n"
                         "lib/stimuli.inc:3: note: included from here\n"
                         "b.cir:2: note: included from here");
}

// What the run reports of a line from an included file, after reading it,
// names that file and the line there, not the bench with the same number.
TEST_F(DeckLines, WhatTheRunReportsOfAnIncludedLineNamesItsFile) {
    struct Case {
        const char* what;
        std::string included;   // lib/parts.inc, included on the bench's line 3
        std::string said;       // printed by the run
    };
    const Case cases[] = {
        {"a failing check", "\n\n.check at 20n y=0\n", "lib/parts.inc:3: FAIL: y at 20ns: expected 0, got 1\n"},
        {"a passing check", ".check at 20n y=1\n", "lib/parts.inc:1: pass: y at 20ns\n"},
        {"a part with an unknown pin", "\nXU2 s.velmo B=a\n",
         "lib/parts.inc:2: error: XU2: the script has no pin B (its pins: A, Y)\nb.cir:3: note: included from here\n"},
        {"a measurement that finds nothing", "\n.meas tran t WHEN V(y)=2\n",
         "lib/parts.inc:2: FAIL: .meas t: out of interval: V(y) has no crossing of 2\n"},
        {"a stimulus that fights a part", "\n\n\n.level y 0\n",
         "drivers fight on y: XU1.Y drives 1 and .level on line 4 of lib/parts.inc drives 0\n"},
    };
    write("s.velmo", "PIN A, Y\nON BOOT\n  Y = 1 AFTER 10n\nENDON\n");
    std::filesystem::create_directories(dir_ / "lib");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("lib/parts.inc", c.included);
        const Run r = run("", ".tran 50n\nXU1 s.velmo A=a Y=y\n.include lib/parts.inc\n.level a 0\n.check at 30n a=0\n");
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
}

// Each mistake stops the bench before it runs: its line, exit status 2.
TEST_F(DeckLines, MistakesInTheNewLinesAreErrorsAtTheirLine) {
    struct Case {
        const char* what;
        std::string bench;
        std::string error;
    };
    write("self.inc", ".level a 1\n.include self.inc\n");
    write("sections.lib", ".lib typ\n.level a 1\n.endl\n");
    const Case cases[] = {
        {"missing file", ".tran 1u\n.include nowhere.inc\n",
         "b.cir:2: error: cannot read nowhere.inc: No such file or directory"},
        {"a device", ".tran 1u\n.include /dev/zero\n", "b.cir:2: error: cannot read /dev/zero: it is not a file"},
        {"a folder", ".tran 1u\n.include .\n", "b.cir:2: error: cannot read .: it is a folder"},
        {"a cycle", ".tran 1u\n.include self.inc\n",
         "self.inc:2: error: the includes come back to self.inc: b.cir -> self.inc -> self.inc\n"
         "b.cir:2: note: included from here"},
        {"the bench itself", ".tran 1u\n.inc b.cir\n", "b.cir:2: error: the includes come back to b.cir: b.cir -> b.cir"},
        {"no such section", ".tran 1u\n.lib sections.lib fast\n",
         "sections.lib: error: sections.lib has no section fast\nb.cir:2: note: included from here"},
        {".lib without a section", ".tran 1u\n.lib sections.lib\n",
         "b.cir:2: error: .lib wants a file and a section, e.g. .lib models.lib typical; .lib SECTION begins a "
         "section only in a file that .lib reads"},
        {".include of two files", ".tran 1u\n.include a.inc b.inc\n",
         "b.cir:2: error: .include wants one file, e.g. .include stimuli.inc"},
        {"a stray .endl", ".tran 1u\n.endl\n", "b.cir:2: error: .endl without a .lib section before it"},
        {"an open control block", ".tran 1u\n.control\nrun\n", "b.cir:2: error: .control has no .endc"},
        {"a stray .endc", ".tran 1u\n.endc\n", "b.cir:2: error: .endc without a .control before it"},
        {".global of nothing", ".tran 1u\n.global\n", "b.cir:2: error: .global wants the nodes it names, e.g. .global vdd"},
        {"a quote left open", ".tran 1u\nR1 a 0 '2*\n", "b.cir:2: error: the expression '2* has no closing '"},
        {".step of a part not placed", ".tran 1u\n.step XU1.TPD list 1n 2n\n",
         "b.cir:2: error: .step XU1.TPD: PART.PROPERTY names a part placed before the .step line, e.g. .step "
         "XU1.TPD list 10n 20n"},
        {".meas ac without .ac", ".tran 1u\nR1 a 0 1k\n.meas ac x MAX vm(a)\n",
         "b.cir:3: error: .meas ac measures the AC sweep; the bench has no .ac"},
        {".meas ac of a current", ".ac dec 1 1 10\nV1 a 0 AC 1\n.meas ac x MAX i(V1)\n",
         "b.cir:3: error: .meas ac reads node voltages: V(), VR(), VI(), VM(), VP() and VDB(), not i(V1)"},
        {".meas tran of a part of a complex value", ".tran 1u\nR1 a 0 1k\n.meas tran x MAX vdb(a)\n",
         "b.cir:3: error: vdb(a) is a part of an AC value; .meas tran reads V() and I()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run("", c.bench);
        EXPECT_EQ(r.out, c.error + "\n");
        EXPECT_EQ(r.exitCode, 2);
    }
}

TEST_F(DeckLines, IncludesThatNestTooDeepStop) {
    // Names built by appending: GCC 12 warns falsely (-Wrestrict) on a
    // written text put before a number's text.
    const auto name = [](int i) { return std::string("n").append(std::to_string(i)).append(".inc"); };
    for (int i = 0; i < 40; ++i) write(name(i), ".include " + name(i + 1) + "\n");
    write("b.cir", ".tran 1u\n.include n0.inc\n");
    EXPECT_NE(mistake().find("includes nest deeper than 16"), std::string::npos);
}

TEST_F(DeckLines, AnNgspiceDeckReadsWithItsTitleAndWithoutItsControlBlock) {
    write("b.cir",
          "RC lowpass, as ngspice runs it\n"
          "V1 in 0 PULSE(0 1 0 1n 1n 5u 10u) $ the input\n"
          "R1 in out 1k ; the resistor\n"
          "C1 out 0 1n\n"
          ".global gnd\n"
          ".tran 10n 20u\n"
          ".control\n"
          "run\n"
          "print v(out)\n"
          ".endc\n"
          ".end\n"
          "this is not read\n");
    testbench::BenchFile bench;
    Diagnostic error;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, error)) << compilerLine(error);
    const auto elements = records<testbench::AnalogueLine>(bench);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].card.find("input"), std::string::npos) << elements[0].card;
    EXPECT_EQ(notes(bench),
              "b.cir:1: note: 'RC lowpass, as ngspice runs it' is taken as the deck's title, as SPICE takes a "
              "first line\n"
              "b.cir:7: note: the .control block is skipped: the bench runs the deck's analyses and .meas lines, "
              "not ngspice's commands\n");
}

// A first line the bench reads keeps its meaning; a dot-command there is
// never a title, so its mistakes are still reported.
TEST_F(DeckLines, AFirstLineIsATitleOnlyWhenTheBenchCannotReadIt) {
    write("b.cir", "R1 a 0 1k\n.tran 1u\n");
    testbench::BenchFile bench;
    Diagnostic error;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, error)) << compilerLine(error);
    EXPECT_EQ(records<testbench::AnalogueLine>(bench).size(), 1u);
    EXPECT_EQ(notes(bench), "");

    write("b.cir", ".tran fast\n");
    EXPECT_EQ(mistake(), "b.cir:1: error: the stop time wants a number, not 'fast'");

    // A source with nothing but its nodes reads as a title, as SPICE
    // reads every first line.
    write("b.cir", "Vdd ripple test\n.tran 1u\nR1 a 0 1k\n");
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, error)) << compilerLine(error);
    EXPECT_EQ(records<testbench::AnalogueLine>(bench).size(), 1u);
    EXPECT_NE(notes(bench).find("'Vdd ripple test' is taken as the deck's title"), std::string::npos);
}

TEST_F(DeckLines, ADollarStartsACommentOnlyStandingAlone) {
    write("b.cir", ".tran 1u\n.level $end 1 $ a net named like a VCD keyword\n.level a$b 0 $\n");
    testbench::BenchFile bench;
    Diagnostic error;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, error)) << compilerLine(error);
    const auto stimuli = records<testbench::StimulusLine>(bench);
    ASSERT_EQ(stimuli.size(), 2u);
    EXPECT_EQ(stimuli[0].target, "$end");
    EXPECT_EQ(stimuli[1].target, "a$b");
}

// ngspice's quoted expressions stand where a value does; a .meas line's
// own expressions name results, and are left to it.
TEST_F(DeckLines, QuotedExpressionsAreValues) {
    write("b.cir", ".param r=1k\n.tran 1u\nR1 in out 'r*2'\nC1 out 0 PAR('r/1meg')\nV1 in 0 1\n"
                   ".meas tran x PARAM='r*3'\n.check log \"it's 'r'\" before 1n\n");
    testbench::BenchFile bench;
    Diagnostic error;
    ASSERT_TRUE(testbench::readBench(path("b.cir"), bench, error)) << compilerLine(error);
    const auto elements = records<testbench::AnalogueLine>(bench);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].card, "R1 in out 2000");
    EXPECT_EQ(elements[1].card, "C1 out 0 0.001");
    EXPECT_EQ(records<testbench::CheckLine>(bench).at(0).text, "log \"it's 'r'\" before 1n");

    write("b.cir", ".tran 1u\nR1 in out 'r*2\n");
    EXPECT_EQ(mistake(), "b.cir:2: error: the expression 'r*2 has no closing '");
    write("b.cir", ".tran 1u\nR1 in out par('2*q')\n");
    EXPECT_EQ(mistake(), "b.cir:2: error: par('2*q'): unknown parameter 'q' (column 3)");
}

}  // namespace
}  // namespace velmo::testing
