// velmo run, as a part author runs it: a script file, the exact stdout of
// the run and the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/velmo_tool.h"
#include "tests/support/sanitizers.h"

namespace {

using velmo::testing::ToolResult;

class RunTool : public velmo::testing::VelmoTool {
protected:
    // Writes the script and runs `velmo run s.velmo ARGS`.
    ToolResult run(const std::string& script, std::vector<std::string> args) {
        write("s.velmo", script);
        args.insert(args.begin(), {"run", "s.velmo"});
        return velmo(args);
    }
};

struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> args;
    std::string out;
    int status;
};

const std::string kTicker =
    "PIN IN, OUT\n"
    "NPROP PERIOD = 1m\n"
    "ON BOOT\n"
    "  PRINT \"period \"; PERIOD; \", IN reads \"; IN\n"
    "  CALLBACK 5 AFTER PERIOD EVERY PERIOD\n"
    "ENDON\n"
    "ON EVENT 5\n"
    "  OUT = 1 AFTER 10n\n"
    "  PRINT \"tick\"\n"
    "ENDON\n";

const std::string kAnalogue =
    "NODE V(OUT)\n"
    "PIN P\n"
    "INT N\n"
    "N = N + 1\n"
    "IF N MOD 2 = 1 THEN PRINT \"evaluation \"; N\n"
    "P = N MOD 2\n";

TEST_F(RunTool, PrintsTheLogAndDrivesInTimeOrder) {
    const std::vector<Case> cases = {
        {"digital: timers up to --until", kTicker, {"--until", "2.5m"},
         "0s: period 0.001, IN reads 0\n1ms: tick\n2ms: tick\n", 0},
        {"properties and drives", kTicker, {"--until", "3m", "--prop", "PERIOD=1.5m", "--drives"},
         "0s: period 0.0015, IN reads 0\n"
         "1.5ms: tick\n1.50001ms: drive OUT 6\n"
         "3ms: tick\n", 0},
        // The library evaluates the script at the first load, at 0, and
        // at every accept: twice at 0, once a step from then on.
        {"analogue: every step loaded and accepted", kAnalogue,
         {"--until", "4u", "--step", "1u", "--drives"},
         "0s: drive P 6\n0s: evaluation 1\n0s: drive P 5\n"
         "1us: drive P 6\n1us: evaluation 3\n2us: drive P 5\n"
         "3us: drive P 6\n3us: evaluation 5\n4us: drive P 5\n", 0},
        {"a callback too far away never comes",
         "PIN P\nON TIMER AFTER 1m\n PRINT \"once\"\n CALLBACK 2 AFTER 1e300\n TIMER 3 AFTER 1e300\nENDON\n",
         {"--until", "5m"}, "1ms: once\n2ms: once\n3ms: once\n4ms: once\n5ms: once\n", 0},
        {"a bad property value", kTicker, {"--prop", "PERIOD=fast"},
         "[VELMO] runtime error, property PERIOD has a bad value 'fast'\n"
         "note: line 2: PERIOD is declared here and reads property PERIOD\n", 1},
        {"a run-time error ends the run", "PIN P\nON TIMER AFTER 1m\n PRINT \"late\"\n ABORT \"stop\"\nENDON\n",
         {}, "1ms: late\n[VELMO] runtime error, line 4: ABORT stop\n", 1},
        {"a script error", "PIN P\nQ = 1\n", {},
         "[VELMO] script error, line 2: unknown statement or undeclared variable Q\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult r = run(c.script, c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
}

// A callback that asks for itself again at once would hold the clock still
// for ever: the run stops at that instant and says so.
TEST_F(RunTool, StopsWhenTheClockStandsStill) {
    const ToolResult r =
        run("PIN P\nON TIMER AFTER 1m\n CALLBACK 1 AFTER 0\nENDON\nON EVENT 1\n CALLBACK 1 AFTER 0\nENDON\n",
            {"--until", "5m"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "velmo run: the clock stands still at 1ms: 1000000 callbacks in a row came due there\n");
}

// The three faults of earlier runs: the end time is inclusive in whole
// picoseconds, a --prop the script does not read is a warning, and a
// CONTROL reads its start value.
TEST_F(RunTool, EndsAtUntilInclusiveAndKnowsPropertiesAndControls) {
    ToolResult r = run("PIN P\nON TIMER AFTER 10u\n PRINT \"tick\"\nENDON\n", {"--until", "30u"});
    EXPECT_EQ(r.out, "10us: tick\n20us: tick\n30us: tick\n");
    EXPECT_EQ(r.status, 0);

    r = run(kTicker, {"--until", "1m", "--prop", "PERIODE=2m"});
    EXPECT_EQ(r.out, "0s: period 0.001, IN reads 0\n1ms: tick\n");
    EXPECT_EQ(r.err, "velmo run: warning: the script reads no property PERIODE\n");
    EXPECT_EQ(r.status, 0);

    r = run("CONTROL DUTY = 30, MIN = 5, MAX = 95\nPIN P\nPRINT \"duty \"; DUTY\n", {"--until", "0"});
    EXPECT_EQ(r.out, "0s: duty 30\n");
}

// The simulator's message for a bad property has no line; the tool adds a
// note with the line of the declaration that reads the property.
TEST_F(RunTool, ABadPropertyValueNotesItsDeclaration) {
    const ToolResult r = run("PIN P\nALIAS GAIN = AMP\nNPROP GAIN = 1\n", {"--prop", "AMP=x\ty"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "[VELMO] runtime error, property AMP has a bad value 'x\\x09y'\n"
                     "note: line 3: GAIN is declared here and reads property AMP\n");
}

TEST_F(RunTool, RefusesBadOptions) {
    const std::vector<std::vector<std::string>> bad = {
        {"--until", "1x"}, {"--until", "-1"}, {"--step", "0"}, {"--prop", "NOVALUE"}, {"--library", "nowhere.so"}};
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolResult r = run(kTicker, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("velmo run: "), std::string::npos) << r.err;
    }
}

}  // namespace


namespace {

// A part that keeps whole mebibyte strings, 64 of them an event, until the
// memory runs out: the run ends with the library's message, not an abort.
TEST_F(RunTool, SaysOutOfMemoryAndFails) {
#ifdef VELMO_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    memoryLimit_ = rlim_t{256} << 20;
    const ToolResult r = run("PIN P\nSTRING S[4096], T = \"x\"\nINT I, K\n"
                             "WHILE LEN(T) < 1000000 : T = T + T : WEND\n"
                             "ON TIMER AFTER 1m\n FOR I = 1 TO 64 : S[K] = T : K = K + 1 : NEXT\nENDON\n",
                             {"--until", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "[VELMO] runtime error, out of memory\n");
    EXPECT_EQ(r.err, "");
#endif
}

}  // namespace

namespace {

// velmo run and velmo test on bench files.
class BenchTool : public velmo::testing::VelmoTool {
protected:
    void SetUp() override {
        VelmoTool::SetUp();
        write("flip.velmo", "PIN D, Q\nQ = NOT D AFTER 1n\n");
        write("good.cir", ".tran 10n\nXU1 flip.velmo D=d Q=q\n.level d 0\n.check at 5n q=1\n");
        write("bad.cir", ".tran 10n\nXU1 flip.velmo D=d Q=q\n.level d 1\n.check at 5n q=1\n");
        write("broken.cir", ".tran 10n\nXU1 flip.velmo D=d\n");
    }
};

TEST_F(BenchTool, RunsABenchAndSaysHowItWent) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const std::vector<Case> cases = {
        {{"run", "good.cir"}, "good.cir:4: pass: q at 5ns\n1 passed, 0 failed\n", "", 0},
        {{"run", "bad.cir"}, "bad.cir:4: FAIL: q at 5ns: expected 1, got 0\n0 passed, 1 failed\n", "", 1},
        // Mistakes that stop the run before it starts go to stderr.
        {{"run", "broken.cir"}, "",
         "broken.cir:2: error: XU1: script pin Q is not connected; name it on the part line, e.g. Q=q "
         "(see velmo check --interface)\n", 2},
        {{"run", "good.cir", "--until", "1m"}, "",
         "velmo run: --until is for plain scripts; a bench sets its parts and run time itself\n", 2},
        {{"run", "flip.velmo", "--vcd", "w.vcd"}, "",
         "velmo run: --vcd is for benches (.cir files); a plain script runs unconnected\n", 2},
        {{"run", "good.cir", "--library", "nowhere.so"}, "", "", 2},
        {{"run", "good.cir", "--timescale", "3ns"}, "",
         "velmo run: --timescale wants 1, 10 or 100 of ps, ns, us, ms, or 1s, not '3ns'\n", 2},
        {{"run", "missing.cir"}, "", "missing.cir: error: cannot read the bench: No such file or directory\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
        const ToolResult r = velmo(c.args);
        EXPECT_EQ(r.out, c.out);
        if (c.args.size() > 2 && c.args[2] == "--library")
            EXPECT_EQ(r.err.rfind("velmo run: cannot load nowhere.so", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(BenchTool, TestsEveryBenchInAFolderAndWritesJunit) {
    std::filesystem::create_directory(dir_ / "more");
    write("more/good2.cir", ".tran 10n\nXU1 ../flip.velmo D=d Q=q\n.level d 1\n.check at 5n q=0\n");
    write("stops.velmo", "PIN A\nINT X\nX = 1 / A\n");
    write("stops.cir", ".tran 10n\nXU1 stops.velmo A=a\n.level a 0\n");
    const ToolResult r = velmo({"test", ".", "--junit", "results.xml", "-j", "2"});
    // One line per bench in path order, failures with their lines.
    std::string out = r.out;
    for (size_t open; (open = out.find("  (")) != std::string::npos;) out.erase(open, out.find(')', open) - open + 1);
    EXPECT_EQ(out,
              "FAIL  ./bad.cir\n"
              "  ./bad.cir:4: FAIL: q at 5ns: expected 1, got 0\n"
              "ERROR  ./broken.cir\n"
              "  ./broken.cir:2: error: XU1: script pin Q is not connected; name it on the part line, e.g. Q=q "
              "(see velmo check --interface)\n"
              "PASS  ./good.cir\n"
              "PASS  ./more/good2.cir\n"
              "ERROR  ./stops.cir\n"
              "  ./stops.velmo:3: error: division by zero (XU1 at 0s)\n"
              "2 passed, 3 failed\n");
    EXPECT_EQ(r.status, 1);
    // A test suite per bench, a test case per check at its line, and an
    // error apart from the failures for a bench or part that stopped.
    const std::string xml = read("results.xml");
    for (const char* expected : {
             "<testsuites tests=\"5\" failures=\"1\" errors=\"2\"",
             "<testsuite name=\"./bad.cir\" tests=\"1\" failures=\"1\" errors=\"0\"",
             "<testcase classname=\"./bad.cir\" name=\"4: q at 5ns\" file=\"./bad.cir\" line=\"4\" time=\"0\">\n"
             "      <failure message=\"expected 1, got 0\">./bad.cir:4: FAIL: q at 5ns: expected 1, got 0</failure>",
             "<testcase classname=\"./good.cir\" name=\"4: q at 5ns\" file=\"./good.cir\" line=\"4\" time=\"0\"/>",
             "<testcase classname=\"./broken.cir\" name=\"the run\" file=\"./broken.cir\" line=\"2\"",
             "<error message=\"the bench did not run\">./broken.cir:2: error: XU1: script pin Q is not connected",
             "<testsuite name=\"./stops.cir\" tests=\"1\" failures=\"0\" errors=\"1\"",
             "<error message=\"a part reported an error\">./stops.velmo:3: error: division by zero (XU1 at 0s)\n</error>",
         })
        EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;

    // --quiet: only what did not pass, and the closing line.
    out = velmo({"test", "good.cir", "bad.cir", "more", "--quiet"}).out;
    for (size_t open; (open = out.find("  (")) != std::string::npos;) out.erase(open, out.find(')', open) - open + 1);
    EXPECT_EQ(out, "FAIL  bad.cir\n  bad.cir:4: FAIL: q at 5ns: expected 1, got 0\n2 passed, 1 failed\n");

    EXPECT_EQ(velmo({"test", "good.cir", "more"}).status, 0);
    EXPECT_EQ(velmo({"test", "nothing-here"}).err, "velmo test: no such file or folder: nothing-here\n");
}

// A check from an included file is a test case at its file and line there.
TEST_F(BenchTool, JunitPlacesAnIncludedCheckInItsFile) {
    write("checks.inc", "\n.check at 5n q=1\n");
    write("inc.cir", ".tran 10n\nXU1 flip.velmo D=d Q=q\n.level d 1\n.include checks.inc\n");
    EXPECT_EQ(velmo({"test", "inc.cir", "--junit", "inc.xml"}).status, 1);
    const std::string xml = read("inc.xml");
    EXPECT_NE(xml.find("<testcase classname=\"inc.cir\" name=\"2: q at 5ns\" file=\"checks.inc\" line=\"2\" time=\"0\">\n"
                       "      <failure message=\"expected 1, got 0\">checks.inc:2: FAIL: q at 5ns: expected 1, got 0</failure>"),
              std::string::npos)
        << xml;
}

// --shard K/N splits the sorted benches over N machines: each bench runs
// on exactly one, whatever order the machines start in.
TEST_F(BenchTool, ShardsSplitTheBenchesWithoutOverlap) {
    std::filesystem::create_directory(dir_ / "more");
    write("more/good2.cir", ".tran 10n\nXU1 ../flip.velmo D=d Q=q\n.level d 1\n.check at 5n q=0\n");
    const struct {
        const char* shard;
        std::vector<std::string> benches;
    } cases[] = {
        {"1/3", {"./bad.cir", "./more/good2.cir"}},
        {"2/3", {"./broken.cir"}},
        {"3/3", {"./good.cir"}},
        {"1/1", {"./bad.cir", "./broken.cir", "./good.cir", "./more/good2.cir"}},
        {"5/6", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shard);
        const ToolResult r = velmo({"test", ".", "--shard", c.shard, "-j", "1"});
        std::vector<std::string> ran;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            for (const char* status : {"PASS  ", "FAIL  ", "ERROR  "})
                if (line.rfind(status, 0) == 0) ran.push_back(line.substr(std::strlen(status), line.find("  (") - std::strlen(status)));
        EXPECT_EQ(ran, c.benches) << r.out;
    }
    for (const char* bad : {"0/3", "4/3", "1/0", "1-3", "2/3x"}) {
        const ToolResult r = velmo({"test", ".", "--shard", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, std::string("velmo test: --shard wants K/N with 1 <= K <= N, e.g. 2/4, not '") + bad + "'\n");
    }
}

// .step runs the bench once per point, each line behind its point, the
// closing line counting every point's checks; each point's VCD its own.
TEST_F(BenchTool, StepRunsOnePointPerValue) {
    write("delay.velmo", "PIN D, Q\nNPROP TPD = 1n\nQ = NOT D AFTER TPD\n");
    write("step.cir", ".param tpd=1n\n.step param tpd list 1n 3n\n.tran 10n\nXU1 delay.velmo D=d Q=q PARAMS: TPD={tpd}\n"
                      ".level d 0\n.check at 2n q=1\n");
    ToolResult r = velmo({"run", "step.cir", "--vcd", "w.vcd"});
    EXPECT_EQ(r.out,
              "step tpd=1n: step.cir:6: pass: q at 2ns\n"
              "step tpd=3n: step.cir:6: FAIL: q at 2ns: expected 1, got z\n"
              "1 passed, 1 failed\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "w.step1.vcd"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "w.step2.vcd"));
    r = velmo({"test", "step.cir"});
    EXPECT_NE(r.out.find("  step.cir:6: FAIL: step tpd=3n: q at 2ns: expected 1, got z\n"), std::string::npos) << r.out;
    // The forms of LTspice's .step, and its mistakes.
    const struct {
        const char* line;
        const char* out;
    } cases[] = {
        {".step tpd 1n 3n 1n",
         "step tpd=1n: sweep.cir:5: pass: a at 1ns\nstep tpd=2n: sweep.cir:5: pass: a at 2ns\n"
         "step tpd=3n: sweep.cir:5: pass: a at 3ns\n"},
        {".step dec param tpd 0.1n 10n 1",
         "step tpd=100p: sweep.cir:5: pass: a at 100ps\nstep tpd=1n: sweep.cir:5: pass: a at 1ns\n"
         "step tpd=10n: sweep.cir:5: pass: a at 10ns\n"},
        {".step oct param tpd 1n 4n 1",
         "step tpd=1n: sweep.cir:5: pass: a at 1ns\nstep tpd=2n: sweep.cir:5: pass: a at 2ns\n"
         "step tpd=4n: sweep.cir:5: pass: a at 4ns\n"},
        {".step param tpd 1n 3n -1n", "sweep.cir:2: error: the increment does not lead from the start to the stop\n"},
        {".step param other list 1 2",
         "sweep.cir:2: error: .step sweeps a .param or a part's PART.PROPERTY, and no .param before it defines other\n"},
        {".step XU9.TPD list 1n 2n",
         "sweep.cir:2: error: .step XU9.TPD: PART.PROPERTY names a part placed before the .step line, e.g. .step "
         "XU1.TPD list 10n 20n\n"},
        {".step param tpd 1p 2n 1p", "sweep.cir:2: error: .step makes 2k points; at most 1000\n"},
    };
    for (const auto& c : cases) {
        write("sweep.cir", std::string(".param tpd=1n\n") + c.line + "\n.tran 10n\n.level a 1\n.check at {tpd} a=1\n");
        r = velmo({"run", "sweep.cir"});
        std::string lines;
        std::istringstream in(r.out + r.err);
        for (std::string line; std::getline(in, line);)
            if (line.find("passed,") == std::string::npos) lines += line + "\n";
        EXPECT_EQ(lines, c.out) << c.line;
    }
}

// .step and --set reach a part's property: the part line's own value, or
// the script's default when the line gives none.
TEST_F(BenchTool, StepAndSetGiveAPartItsProperty) {
    write("delay.velmo", "PIN D, Q\nNPROP TPD = 1n\nQ = NOT D AFTER TPD\n");
    for (const char* params : {" PARAMS: TPD=1n", ""}) {
        write("prop.cir", std::string(".tran 10n\nXU1 delay.velmo D=d Q=q") + params +
                              "\n.step XU1.TPD list 1n 3n\n.level d 0\n.check at 2n q=1\n");
        ToolResult r = velmo({"run", "prop.cir"});
        EXPECT_EQ(r.out,
                  "step XU1.TPD=1n: prop.cir:5: pass: q at 2ns\n"
                  "step XU1.TPD=3n: prop.cir:5: FAIL: q at 2ns: expected 1, got z\n"
                  "1 passed, 1 failed\n")
            << params;
    }
    write("set.cir", ".tran 10n\nXU1 delay.velmo D=d Q=q PARAMS: TPD=1n\n.level d 0\n.check at 2n q=1\n");
    EXPECT_EQ(velmo({"run", "set.cir", "--set", "xu1.tpd=3n"}).status, 1);
    const ToolResult r = velmo({"run", "set.cir", "--set", "XU2.TPD=3n"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "set.cir: error: XU2.TPD: the bench places no part XU2\n");
}

// The .meas results go beside --csv's file and into JUnit, found or not,
// each point of a .step its own.
TEST_F(BenchTool, MeasurementResultsGoToTheCsvAndJunit) {
    write("m.cir", ".param w=20n\n.step param w list 20n 30n\n.tran 100n\n.pattern a 0 0 10n 1 {10n+w} 0\n"
                   ".meas tran width TRIG V(a) VAL=0.5 RISE=1 TARG V(a) VAL=0.5 FALL=1\n"
                   ".meas tran never WHEN V(a)=2\n");
    velmo({"run", "m.cir", "--csv", "out.csv"});
    EXPECT_EQ(read("out.step1.meas.csv"), "line,measurement,value\n5,width,2e-08\n6,never,\n");
    EXPECT_EQ(read("out.step2.meas.csv"), "line,measurement,value\n5,width,3e-08\n6,never,\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.step1.csv"));   // no analogue signals
    velmo({"test", "m.cir", "--junit", "m.xml"});
    EXPECT_NE(read("m.xml").find("    <properties>\n"
                                 "      <property name=\"5: step w=20n: .meas width\" value=\"2e-08\"/>\n"
                                 "      <property name=\"6: step w=20n: .meas never\" value=\"none\"/>\n"
                                 "      <property name=\"5: step w=30n: .meas width\" value=\"3e-08\"/>\n"),
              std::string::npos)
        << read("m.xml");
}

// --plot draws the run's checked nets first, the failing check red with
// what it expected; --plot-nets chooses the rows; a PNG comes through
// rsvg-convert.
TEST_F(BenchTool, PlotDrawsTheRunWithItsChecks) {
    ToolResult r = velmo({"run", "bad.cir", "--plot", "bad.svg"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string svg = read("bad.svg");
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << svg.substr(0, 80);
    EXPECT_NE(svg.find(">expected 1, got 0</text>"), std::string::npos);
    EXPECT_LT(svg.find(">q</text>"), svg.find(">d</text>")) << "the checked net comes first";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.svg.vcd")) << "the scratch VCD is removed";

    r = velmo({"run", "bad.cir", "--plot", "d.svg", "--plot-nets", "d"});
    EXPECT_EQ(read("d.svg").find(">q</text>"), std::string::npos);
    EXPECT_NE(read("d.svg").find(">d</text>"), std::string::npos);

    const struct {
        std::vector<std::string> args;
        const char* err;
    } refused[] = {
        {{"run", "good.cir", "--plot", "g.svg", "--plot-nets", "nope"},
         "velmo run: --plot: no net, bus or node nope in the bench's waveforms\n"},
        {{"run", "good.cir", "--plot", "g.txt"}, "velmo run: g.txt: --plot writes .svg or .png\n"},
        {{"run", "flip.velmo", "--plot", "g.svg"}, "velmo run: --plot is for benches (.cir files); a plain script runs unconnected\n"},
    };
    for (const auto& c : refused) {
        r = velmo(c.args);
        EXPECT_EQ(r.status, 2) << c.args[3];
        EXPECT_EQ(r.err, c.err);
    }

    if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no rsvg-convert";
    r = velmo({"run", "good.cir", "--plot", "good.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("good.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "good.png.svg"));
}

// The waveform of the I2C example, read by a decoder nobody here wrote:
// sigrok sees the two transfers the bench's patterns make, and the byte
// the part sends back.
TEST_F(BenchTool, SigrokDecodesTheI2cExamplesWaveform) {
#ifndef VELMO_SIGROK_CLI
    GTEST_SKIP() << "sigrok-cli was not found when this was built";
#else
    const std::string bench = std::string(VELMO_EXAMPLES) + "/i2c_registers.cir";
    ASSERT_EQ(velmo({"run", bench, "--vcd", "i2c.vcd"}).status, 0);
    const std::string command = "cd '" + dir_.string() + "' && " VELMO_SIGROK_CLI
                                " -i i2c.vcd -I vcd -P i2c:scl=scl:sda=sda "
                                "-A i2c=address-write:address-read:data-write:data-read >decoded.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read("decoded.txt");
    EXPECT_EQ(read("decoded.txt"),
              "i2c-1: Write\n"
              "i2c-1: Address write: 50\n"
              "i2c-1: Data write: 03\n"
              "i2c-1: Data write: 5A\n"
              "i2c-1: Write\n"
              "i2c-1: Address write: 50\n"
              "i2c-1: Data write: 03\n"
              "i2c-1: Read\n"
              "i2c-1: Address read: 50\n"
              "i2c-1: Data read: 5A\n");
#endif
}

}  // namespace
