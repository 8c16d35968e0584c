// Benches run against the built model library: what parts see and do,
// what checks report, and how a bench that cannot run says so.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/testbench/bench_fixture.h"
#include "testbench/report/vcd_writer.h"

namespace {

using velmo::testing::BenchTest;
namespace testbench = velmo::testbench;

#if defined(VELMO_VCD2FST) && defined(VELMO_FST2VCD)
constexpr bool kGtkwave = true;
#else
constexpr bool kGtkwave = false;
#endif

// What the FST round trip says of a VCD file, stdout and stderr.
std::string readBackThroughFst(const std::string& vcd) {
    std::string said;
    FILE* pipe = popen(("bash '" VELMO_FST_ROUNDTRIP "' '" + vcd + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return "cannot start the round trip";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    pclose(pipe);
    return said;
}

// One bench reaches every kind of script event: boot, input changes with
// their edges, a timer, SLEEP and WAIT, a CONTROL change; and a second
// part hears the first one through a net.
TEST_F(BenchTest, EveryKindOfScriptEventReachesThePart) {
    write("follower.velmo",
          "PIN GO, OUT\n"
          "ON BOOT\n"
          "  OUT = 0\n"
          "  SLEEP FOR 100n\n"
          "  PRINT \"awake\"\n"
          "  WAIT EI_INPUT\n"
          "  PRINT \"go \"; GO\n"
          "  OUT = 1\n"
          "ENDON\n");
    const Run r = run(
        "PIN A, B\n"
        "CONTROL LEVEL = 10, MIN = 0, MAX = 100\n"
        "ON BOOT\n"
        "  PRINT \"boot: A \"; A; \", level \"; LEVEL\n"
        "ENDON\n"
        "ON EVENT EI_INPUT\n"
        "  IF A = POSEDGE THEN PRINT \"A rose\"\n"
        "  IF A = NEGEDGE THEN PRINT \"A fell\"\n"
        "  IF LEVEL <> 10 THEN PRINT \"level \"; LEVEL\n"
        "  B = A AFTER 10n\n"
        "ENDON\n"
        "ON TIMER 5 AFTER 300n\n"
        "  PRINT \"timer\"\n"
        "ENDON\n",
        ".tran 700n\n"
        "XU1 s.velmo A=a B=b\n"
        "XU2 follower.velmo GO=b OUT=out\n"
        ".pattern a 0 0  200n 1  400n 0\n"
        ".control XU1 LEVEL 25 AT 500n\n"
        ".check at 205n out=0\n"
        ".check at 210n b=1 out=1\n");
    EXPECT_EQ(r.out,
              "0s: XU1: boot: A 0, level 10\n"
              "100ns: XU2: awake\n"
              "200ns: XU1: A rose\n"
              "210ns: XU2: go 1\n"
              "300ns: XU1: timer\n"
              "400ns: XU1: A fell\n"
              "500ns: XU1: level 25\n"
              "600ns: XU1: timer\n"
              "b.cir:6: pass: out at 205ns\n"
              "b.cir:7: pass: b, out at 210ns\n"
              "2 passed, 0 failed\n");
    EXPECT_EQ(r.exitCode, 0);
}

// How the part's drives meet the bench's: open drain with a pull-up, weak
// drives losing to a strong stimulus, released pins floating, and the
// time-dilation value the part reads.
TEST_F(BenchTest, DrivesMeetByStrength) {
    const Run r = run(
        "PIN OD, WK, REL\n"
        "ON BOOT\n"
        "  OD = 1 : WK = WHI : REL = 1\n"
        "  OD = 0 AFTER 10n\n"
        "  WK = WLO AFTER 20n\n"
        "  REL = FLT AFTER 30n\n"
        "  PRINT \"tdscale \"; TDSCALE\n"
        "ENDON\n",
        ".tran 100n\n"
        ".tdscale 2.5\n"
        "XU1 s.velmo OD=od WK=wk REL=rel\n"
        ".opendrain XU1 OD\n"
        ".pullup od\n"
        ".pattern wk 0 z  15n 1  25n z\n"
        ".check at 5n od=1 wk=1 rel=1\n"
        ".check at 15n od=0 wk=1\n"
        ".check at 22n wk=1\n"
        ".check at 26n wk=0 rel=1\n"
        ".check at 31n rel=z\n");
    EXPECT_EQ(r.out,
              "0s: XU1: tdscale 2.5\n"
              "b.cir:7: pass: od, wk, rel at 5ns\n"
              "b.cir:8: pass: od, wk at 15ns\n"
              "b.cir:9: pass: wk at 22ns\n"
              "b.cir:10: pass: wk, rel at 26ns\n"
              "b.cir:11: pass: rel at 31ns\n"
              "5 passed, 0 failed\n");
}

TEST_F(BenchTest, FailedChecksSayWhatTheyExpectedAndSaw) {
    const Run r = run(
        "PIN CLK, Q[2]\n"
        "INT N\n"
        "ON EVENT EI_INPUT\n"
        "  IF CLK = POSEDGE THEN N = N + 1 : Q = N : PRINT \"count \"; N\n"
        "ENDON\n",
        ".tran 1u\n"
        "XU1 s.velmo CLK=clk Q[1:0]=q\n"
        ".bus q[1:0]\n"
        ".clock clk 200n DELAY=100n\n"
        ".check at 50n q=0\n"
        ".check at 350n q=3 clk=1\n"
        ".check edges clk rising 4 to 600n\n"
        ".check defined q\n"
        ".check log \"count 2\" before 200n\n"
        ".check log match \"count 9*\"\n");
    EXPECT_EQ(r.out,
              "100ns: XU1: count 1\n"
              "300ns: XU1: count 2\n"
              "500ns: XU1: count 3\n"
              "700ns: XU1: count 4\n"
              "900ns: XU1: count 5\n"
              "b.cir:5: FAIL: q at 50ns: expected 0, got 0bzz\n"
              "b.cir:6: FAIL: q, clk at 350ns: expected 3, 1, got 2, 1\n"
              "b.cir:7: FAIL: rising edges of clk from 0s to 600ns: expected 4, got 3\n"
              "b.cir:8: FAIL: q defined from 0s to 1us: expected 0 or 1 throughout, got q = 0bzz at 0s\n"
              "b.cir:9: FAIL: log \"count 2\" before 200ns: expected such a line before 200ns, got it at 300ns\n"
              "b.cir:10: FAIL: log matching \"count 9*\": expected such a line, got no such line\n"
              "0 passed, 6 failed\n");
    EXPECT_EQ(r.exitCode, 1);
}

// A failed value shows both values as the check writes its own.
TEST_F(BenchTest, FailedValuesShowInTheRadixTheCheckIsWrittenIn) {
    const Run r = run("PIN Q[8]\nQ = $5A\n",
                      ".tran 1u\nXU1 s.velmo Q[7:0]=q\n.bus q[7:0]\n"
                      ".check at 10n q=0xA5\n.check at 10n q=0b10100101\n.check at 10n q=165\n.check at 10n q=0x0F\n");
    EXPECT_EQ(r.out,
              "b.cir:4: FAIL: q at 10ns: expected 0xA5, got 0x5A\n"
              "b.cir:5: FAIL: q at 10ns: expected 0b10100101, got 0b01011010\n"
              "b.cir:6: FAIL: q at 10ns: expected 165, got 90\n"
              "b.cir:7: FAIL: q at 10ns: expected 0x0F, got 0x5A\n"
              "0 passed, 4 failed\n");
}

// A part's run-time error names the script's line, the part and the time,
// and counts as a failure in the closing line, even with every check
// passing. The library reports it as "[VELMO] runtime error, line 3: ...",
// as it does to the simulator.
TEST_F(BenchTest, APartsRunTimeErrorFailsTheBench) {
    const std::string script = "PIN A\nON EVENT EI_INPUT\n  ABORT \"broken\"\nENDON\n";
    const Run r = run(script, ".tran 100n\nXU1 s.velmo A=a\n.pattern a 0 0 50n 1\n.check at 10n a=0\n"
                              ".check log \"[VELMO] runtime error, line 3: ABORT broken\" at 0\n");
    EXPECT_EQ(r.out,
              "s.velmo:3: error: ABORT broken (XU1 at 0s)\n"
              "b.cir:4: pass: a at 10ns\n"
              "b.cir:5: pass: log \"[VELMO] runtime error, line 3: ABORT broken\" at 0s\n"
              "2 passed, 1 failed\n");
    EXPECT_EQ(r.exitCode, 1);
    // A script in an HDL property has no file: the part's line, and the
    // script's own.
    const Run inline_ = run("", ".tran 100n\nXU1 A=a PARAMS: HDL=B64:UElOIEEKT04gRVZFTlQgRUlfSU5QVVQKICBBQk9SVCAiYnJva2VuIgpFTkRPTgo=\n"
                                ".pattern a 0 0 50n 1\n");
    EXPECT_EQ(inline_.out, "b.cir:2: error: HDL script line 3: ABORT broken (XU1 at 0s)\n0 passed, 1 failed\n");
    EXPECT_EQ(inline_.exitCode, 1);
}

// Mistakes a part would make at its boot are found before the run, at the
// part's line; a script's compile error keeps its notes.
TEST_F(BenchTest, PartMistakesAreFoundBeforeTheRun) {
    const std::string script = "PIN Q\nNPROP TPD = 1n\nQ = 1 AFTER TPD\n";
    struct Case {
        std::string script;
        std::string bench;
        std::string out;
    };
    const std::vector<Case> cases = {
        {script, ".tran 1u\nXU1 s.velmo Q=q PARAMS: TPD=fast\n.check at 10n q=1\n",
         "b.cir:2: error: XU1: property TPD has a bad value 'fast'\n"},
        {script, ".tran 1u\nXU1 s.velmo Q=q PARAMS: TPD=5n\n.check at 10n q=1\n", ""},
        {script, ".tran 1u\nXU1 s.velmo Q=q PARAMS: TPD=<TPD>\n.check at 10n q=1\n", ""},
        {"PIN A\nIF A THEN\n  A = 1\nPRINT 2\n", ".tran 1u\nXU1 s.velmo A=a\n",
         "s.velmo:5: error: 'ENDIF' expected, found end of script\ns.velmo:2: note: the IF at line 2 is still open\n"},
        {"", ".tran 1u\nXU1 A=a PARAMS: HDL=B64:UElOIEEKSUYgQSBUSEVOCiAgQSA9IDEKUFJJTlQgMgo=\n",
         "b.cir:2: error: XU1: line 5 of its HDL script: 'ENDIF' expected, found end of script\n"
         "b.cir:2: note: line 2 of its HDL script: the IF at line 2 is still open\n"},
        // A byte-order mark, as Windows editors save it, is no part of the script.
        {"\xEF\xBB\xBFPIN Q\nQ = 1\n", ".tran 1u\nXU1 s.velmo Q=q\n.check at 10n q=1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bench);
        const Run r = run(c.script, c.bench);
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "b.cir:3: pass: q at 10ns\n1 passed, 0 failed\n");
            EXPECT_EQ(r.exitCode, 0);
        } else {
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.exitCode, 2);
        }
    }
}

// What a part writes cannot pass for the bench's own lines: its control
// characters are shown escaped, while log checks read the line as written.
TEST_F(BenchTest, APartsLineIsShownWithItsControlCharactersEscaped) {
    const Run r = run("PIN A\nON BOOT\n  PRINT \"done\" + CHR(10) + \"b.cir:9: pass: all\" + CHR(13) + CHR(27)\nENDON\n",
                      ".tran 100n\nXU1 s.velmo A=a\n.check log match \"done*all??\"\n");
    EXPECT_EQ(r.out,
              "0s: XU1: done\\x0ab.cir:9: pass: all\\x0d\\x1b\n"
              "b.cir:3: pass: log matching \"done*all??\"\n"
              "1 passed, 0 failed\n");
}

// An undefined level names the drivers that fight over the net.
TEST_F(BenchTest, ADefinedCheckNamesTheDriversOfAFight) {
    const Run r = run("PIN Q\nQ = 1 AFTER 10n\n",
                      ".tran 50n\nXU1 s.velmo Q=q\n.level q 0\n.pullup q\n.check defined q from 1n\n");
    EXPECT_EQ(r.out,
              "10ns: warning: drivers fight on q: XU1.Q drives 1 and .level on line 3 drives 0\n"
              "b.cir: warning: the drivers of q fought once, first at 10ns\n"
              "b.cir:5: FAIL: q defined from 1ns to 50ns: expected 0 or 1 throughout, "
              "got q = x at 10ns (driven by XU1.Q and .level on line 3)\n"
              "0 passed, 1 failed\n");
    // Many stimuli on one net: the first few are named.
    std::string bench = ".tran 10n\n.check defined q\n";
    for (int i = 0; i < 1000; ++i) bench += i % 2 ? ".level q 1\n" : ".level q 0\n";
    EXPECT_EQ(run("", bench).out,
              "b.cir:4: warning: q is driven by .level on line 3 and .level on line 4; where they disagree it is x\n"
              "0s: warning: drivers fight on q: .level on line 3 drives 0, .level on line 4 drives 1, .level on "
              "line 5 drives 0, .level on line 6 drives 1 and 996 more\n"
              "b.cir: warning: the drivers of q fought once, first at 0s\n"
              "b.cir:2: FAIL: q defined from 0s to 10ns: expected 0 or 1 throughout, got q = x at 0s (driven by "
              ".level on line 3, .level on line 4, .level on line 5, .level on line 6 and 996 more)\n"
              "0 passed, 1 failed\n");
}

TEST_F(BenchTest, ACircuitThatNeverSettlesStopsWithAMessage) {
    const Run r = run("PIN I, O\nON EVENT EI_INPUT\n  O = NOT I\nENDON\n",
                      ".tran 1u\nXU1 s.velmo I=n O=n\n.pulldown n\n.check at 500n n=0\n");
    EXPECT_EQ(r.out,
              "b.cir: error: the circuit does not settle at 0s: still changing after 10000 delta cycles; the nets "
              "that kept changing, with the parts on them: n (XU1)\n"
              "b.cir:4: FAIL: n at 500ns: expected 0, got nothing: the run stopped at 0s\n"
              "0 passed, 1 failed\n");
    EXPECT_EQ(r.exitCode, 1);
}

// Mistakes found while building the circuit: each names its line, nothing
// runs, and the exit status is 2.
TEST_F(BenchTest, SetupMistakesStopTheBenchBeforeItRuns) {
    const std::string script = "PIN CLK, Q[2]\nCONTROL K = 5, MIN = 0, MAX = 10\nNPROP TPD = 1n\n";
    struct Case {
        std::string script;
        std::string bench;
        std::string out;
    };
    const std::vector<Case> cases = {
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q0=q0\n",
         "b.cir:2: error: XU1: script pin Q1 is not connected; name it on the part line, e.g. Q1=q1 "
         "(see velmo check --interface)\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q RST=rst\n",
         "b.cir:2: error: XU1: the script has no pin RST (its pins: CLK, Q0, Q1)\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk CLK=c2 Q[1:0]=q\n", "b.cir:2: error: XU1: pin CLK is connected twice\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q CTLA0=k\n",
         "b.cir:2: error: XU1: CTLA0 is a CONTROL bus pin; the bench drives it, set the CONTROL with .control\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.control XU1 KNOB 1\n",
         "b.cir:3: error: XU1 has no CONTROL KNOB (its CONTROLs: K)\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.control XU1 K 11\n",
         "b.cir:3: error: XU1 K = 11 is outside MIN 0 .. MAX 10\n"},
        // A setting is handed to the part as written and read by the
        // script's rules, where M is mega.
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.control XU1 K 1M\n",
         "b.cir:3: error: XU1 K = 1000000 is outside MIN 0 .. MAX 10\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.control XU1 K loud\n",
         "b.cir:3: error: the CONTROL's value wants a number, not 'loud'\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.control XU9 K 1\n", "b.cir:3: error: no part named XU9; did you mean XU1?\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.opendrain XU1 Q2\n",
         "b.cir:3: error: XU1 has no pin Q2 on its part line; did you mean Q0?\n"},
        {script, ".tran 1u\nXU1 s.velmo CKL=clk Q[1:0]=q\n",
         "b.cir:2: error: XU1: the script has no pin CKL; did you mean CLK? (its pins: CLK, Q0, Q1)\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clock Q[1:0]=q\n.check at 1n clok=1\n",
         "b.cir:3: error: no net or bus named clok in the bench; did you mean clock?\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check at 1n r=1\n",
         "b.cir:3: error: no net or bus named r in the bench\n"},
        // Checks after the stop time could only say that the run stopped.
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check at 2u clk=1\n",
         "b.cir:3: error: the check looks at 2us, after the stop time 1us of .tran on line 1\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check defined clk from 100n to 1.5u\n",
         "b.cir:3: error: the check looks at 1.5us, after the stop time 1us of .tran on line 1\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check edges clk rising 1 from 3u\n",
         "b.cir:3: error: the check looks at 3us, after the stop time 1us of .tran on line 1\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check log \"x\" after 1.001u\n",
         "b.cir:3: error: the check looks at 1.001us, after the stop time 1us of .tran on line 1\n"},
        {script, ".tran 1u\nR1 a 0 1k\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check at 2u V(a) 0\n",
         "b.cir:4: error: the check looks at 2us, after the stop time 1us of .tran on line 1\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.bus q[1:0]\n.check edges q 1\n",
         "b.cir:4: error: q is a bus; edges are counted on one net\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.level clk 2\n",
         "b.cir:3: error: clk is one net: its values are 0, 1, x or z (declare a .bus for numbers)\n"},
        {script, ".tran 1u\nXU1 s.velmo CLK=clk Q[1:0]=q\n.bus q[1:0]\n.pattern q 0 4\n",
         "b.cir:4: error: the value 4 does not fit in the 2 nets of q\n"},
        {"PIN A\nA = (1 +\n", ".tran 1u\nXU1 s.velmo A=a\n", "s.velmo:2: error: expression expected, found end of line\n"},
        {"", ".tran 1u\nXU1 missing.velmo A=a\n",
         "b.cir:2: error: XU1: cannot read the script missing.velmo: No such file or directory\n"},
        {"", ".tran 1u\nXU1 A=a\n",
         "b.cir:2: error: XU1: the part has no script: give a script file, or an HDL or HDLFILE property "
         "(the part has no HDL or HDLFILE property)\n"},
        {"NODE V(OUT)\n", ".tran 1u\nXU1 s.velmo\n",
         "b.cir:2: error: XU1: script NODE OUT is not connected; name it on the part line, e.g. OUT=out (an "
         "analogue node)\n"},
        {script, ".tran 1u\nR1 a 0 1k\nXU1 s.velmo CLK=clk Q[1:0]=q\n.check at 1n V(b) 0\n",
         "b.cir:4: error: no analogue node named b for V(b)\n"},
        {"", ".tran 1u\nXU1 /dev/zero A=a\n", "b.cir:2: error: XU1: cannot read the script /dev/zero: larger than 16 MiB\n"},
        {"", ".tran 1u\nXU1 / A=a\n", "b.cir:2: error: XU1: cannot read the script /: Is a directory\n"},
        {script, ".tran 1\nXU1 s.velmo CLK=clk Q[1:0]=q\n.clock clk 2p\n",
         "b.cir:3: error: this clock changes 1000000000002 times up to the stop time, and a bench's clocks may "
         "change at most 100,000,000 times in all; give it a longer period or a COUNT, or shorten .tran\n"},
        {script, ".tran 1m\nXU1 s.velmo CLK=clk Q[1:0]=q\n.clock clk 40p\n.clock q0 40p COUNT=1e15\n",
         "b.cir:4: error: this clock changes 50000002 times up to the stop time, and a bench's clocks may "
         "change at most 100,000,000 times in all; give it a longer period or a COUNT, or shorten .tran\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bench);
        std::filesystem::remove(path("s.velmo"));
        const Run r = run(c.script, c.bench);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode, 2);
    }
}

// A property the script does not read is a warning, and the run goes on;
// inline HDL properties carry a script as a placed part's do.
TEST_F(BenchTest, PropertiesReachThePart) {
    const Run r = run("", ".tran 10n\nXU1 A=a PARAMS: HDL=B64:UElOIEEKTlBST1AgVFBEID0gMW4KUFJJTlQgVFBECg== TPD=5n COLOUR=red\n");
    // An HDLFILE is found beside the bench, as the script file is.
    EXPECT_EQ(run("PIN A\nPRINT \"from the file\"\n", ".tran 10n\nXU1 A=a PARAMS: HDLFILE=s.velmo\n").out,
              "0s: XU1: from the file\n0 passed, 0 failed\n");
    EXPECT_EQ(run("", ".tran 10n\nXU1 A=a PARAMS: HDL=B64:UElOIEEKTlBST1AgVFBEID0gMW4KUFJJTlQgVFBECg== TDP=5n\n").out,
              "b.cir:2: warning: XU1: the script reads no property TDP; did you mean TPD? (it reads TPD)\n"
              "0s: XU1: 1e-09\n"
              "0 passed, 0 failed\n");
    EXPECT_EQ(r.out,
              "b.cir:2: warning: XU1: the script reads no property COLOUR (it reads TPD)\n"
              "0s: XU1: 5e-09\n"
              "0 passed, 0 failed\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(BenchTest, TraceShowsEverySlotCall) {
    testbench::BenchOptions options;
    options.trace = true;
    const Run r = run("PIN A, Y\nY = A AFTER 1n\n", ".tran 10n\nXU1 s.velmo A=a Y=y\n.pattern a 0 0  5n 1\n", options);
    const std::string expectedTail =
        "5ns: trace XU1: simulate A=1\n"
        "5ns: trace XU1: A state 15\n"
        "5ns: trace XU1: A rising 1\n"
        "5ns: trace XU1: scheduleCallback 536870914 @6000\n"
        "6ns: trace XU1: callback 536870914\n"
        "6ns: trace XU1: Y driveLevel 1 @6000\n"
        "0 passed, 0 failed\n";
    ASSERT_GE(r.out.size(), expectedTail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expectedTail.size()), expectedTail) << r.out;
    EXPECT_EQ(r.out.rfind("0s: trace XU1: setup\n", 0), 0u) << r.out;
}

// A wide part hears the pins that changed in pin order, the first 64 and
// those past them alike, with their edges; two pins of a part on one net
// both hear its change.
TEST_F(BenchTest, ChangedPinsReachThePartInPinOrder) {
    write("pair.velmo", "PIN A, B\nON EVENT EI_INPUT\n  IF B = POSEDGE THEN PRINT \"B rose\"\nENDON\n");
    testbench::BenchOptions options;
    options.trace = true;
    const Run r = run("PIN D[70]\nON EVENT EI_INPUT\n  IF D[0] = POSEDGE THEN PRINT \"D0 rose\"\nENDON\n",
                      ".tran 10n\nXU1 s.velmo D[69:0]=d\nXU2 pair.velmo A=x B=x\n"
                      ".pattern d[0] 0 0  5n 1\n.pattern d[65] 0 0  5n 1\n.pattern d[69] 0 0  5n 1  7n 0\n"
                      ".pattern d[3] 0 0  7n 1\n.pattern x 0 0  7n 1\n",
                      options);
    std::string heard;
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = r.out.substr(at, end - at + 1);
        const bool told = line.find(": simulate ") != std::string::npos || line.find("rose") != std::string::npos;
        if (told && line.rfind("0s:", 0) != 0) heard += line;
    }
    EXPECT_EQ(heard,
              "5ns: trace XU1: simulate D[69]=1 D[65]=1 D[0]=1\n"
              "5ns: XU1: D0 rose\n"
              "7ns: trace XU1: simulate D[69]=0 D[3]=1\n"
              "7ns: trace XU2: simulate A=1 B=1\n"
              "7ns: XU2: B rose\n")
        << r.out;
}

TEST_F(BenchTest, VcdHoldsNetsBusesAndPartPins) {
    testbench::BenchOptions options;
    options.vcdPath = path("w.vcd");
    run("PIN CLK, Q[2]\nINT N\nON EVENT EI_INPUT\n  IF CLK = POSEDGE THEN N = N + 1 : Q = N AFTER 1.5n\nENDON\n",
        ".tran 40n\n.timescale 100p\nXU1 s.velmo CLK=clk Q[1:0]=q\n.bus q[1:0]\n.clock clk 10n DELAY=5n COUNT=2\n",
        options);
    EXPECT_EQ(read("w.vcd"),
              "$version velmo test bench $end\n"
              "$timescale 100 ps $end\n"
              "$scope module bench $end\n"
              "$var wire 1 ! clk $end\n"
              "$var wire 2 \" q [1:0] $end\n"
              "$upscope $end\n"
              "$scope module XU1 $end\n"
              "$var wire 1 # CLK $end\n"
              "$var wire 1 $ Q[1] $end\n"
              "$var wire 1 % Q[0] $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\nz!\nbzz \"\nz#\nz$\nz%\n$end\n"
              "0!\n"
              "#50\n1!\n"
              "#65\n1%\n0$\nb01 \"\n"  // Q0 driven high, Q1 low, 1.5 ns after the edge
              "#100\n0!\n"
              "#150\n1!\n"
              "#165\n0%\n1$\nb10 \"\n"
              "#200\n0!\n"
              "#400\n");
    if (!kGtkwave) GTEST_SKIP() << "vcd2fst or fst2vcd was not found when this was built";
    EXPECT_EQ(readBackThroughFst(path("w.vcd")), path("w.vcd") + ": read back through FST alike, 5 signals, 16 changes\n");
}

// GTKWave reads the VCD as it was written: the round trip through its own
// FST format must give back every signal and every change. It refuses what
// vcd2fst alone takes without a word.
TEST_F(BenchTest, FstRoundTripRefusesWhatIsNoWaveform) {
    if (!kGtkwave) GTEST_SKIP() << "vcd2fst or fst2vcd was not found when this was built";
    const std::string header = "$timescale 1 ps $end\n$scope module bench $end\n$var wire 1 ! clk $end\n"
                               "$upscope $end\n$enddefinitions $end\n";
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "the VCD is missing or empty"},
        {"junk", "not a waveform\n", "not a VCD, or cut short in its header"},
        {"cut in the header", header.substr(0, 60), "not a VCD, or cut short in its header"},
        {"cut in a time", header + "#0\n0!\n#20\n1!\n#1", "time goes back"},
        {"cut before a code", header + "#0\n0!\n#20\n1", "a change of an undeclared signal"},
        {"no changes", header, "the VCD has no value changes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path("bad.vcd"), std::ios::binary) << c.text;
        EXPECT_NE(readBackThroughFst(path("bad.vcd")).find(c.reason), std::string::npos);
    }
}

// A net named like the file's own syntax reaches the readers as a name:
// GTKWave takes a word starting with $ as a keyword, and sigrok ends a
// declaration at "$end" anywhere in it.
TEST_F(BenchTest, VcdNamesDoNotBreakTheReaders) {
    testbench::BenchOptions options;
    options.vcdPath = path("w.vcd");
    run("", ".tran 10n\n.pattern $end 0 0 5n 1\n.pattern x$endy 0 0 3n 1\n.pattern ok 0 0 4n 1\n", options);
    const std::string vcd = read("w.vcd");
    const std::string declared = "$var wire 1 ! \\x24end $end\n$var wire 1 \" x\\x24endy $end\n$var wire 1 # ok $end\n";
    EXPECT_NE(vcd.find(declared), std::string::npos) << vcd;
    auto output = [&](const std::string& command) {
        const std::string file = path("read.txt");
        if (std::system((command + " >'" + file + "' 2>&1").c_str()) != 0) return std::string("failed: ") + command;
        return read("read.txt");
    };
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") == 0) {
        const std::string decoded = output("sigrok-cli -I vcd -i '" + path("w.vcd") + "' -O vcd");
        EXPECT_NE(decoded.find("#3 1\"\n#4 1#\n#5 1!\n"), std::string::npos) << decoded;
    }
    if (std::system("command -v vcd2fst >/dev/null 2>&1 && command -v fst2vcd >/dev/null 2>&1") == 0) {
        const std::string back = output("vcd2fst '" + path("w.vcd") + "' '" + path("w.fst") + "' >/dev/null && fst2vcd '" +
                                        path("w.fst") + "'");
        EXPECT_NE(back.find(declared), std::string::npos) << back;
        EXPECT_NE(back.find("#3\n1\"\n#4\n1#\n#5\n1!\n"), std::string::npos) << back;
    }
}

}  // namespace

namespace {

// 1 ns unless a time written in the bench needs a finer step.
TEST(VcdTimescale, IsTheCoarsestThatShowsEveryBenchTime) {
    using velmo::testbench::VcdWriter;
    struct Case {
        std::vector<velmo::testbench::Picoseconds> times;
        velmo::testbench::Picoseconds timescale;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{}, 1000, "1 ns"},
        {{0, 5000, 1000000}, 1000, "1 ns"},
        {{1500}, 100, "100 ps"},
        {{20, 1000}, 10, "10 ps"},
        {{1001}, 1, "1 ps"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VcdWriter::chooseTimescale(c.times), c.timescale);
        EXPECT_EQ(VcdWriter::timescaleText(c.timescale), c.text);
    }
    EXPECT_EQ(VcdWriter::timescaleText(1000000000000), "1 s");
    EXPECT_EQ(VcdWriter::timescaleText(10000000), "10 us");
}

}  // namespace

// Setup that compared every pin with every pin of the part line took a
// minute for this part; ctest's timeout catches it coming back.
TEST_F(BenchTest, APartOfTheMostPinsAScriptHasSetsUpInTimeLinearInThem) {
    const Run r = run("PIN D[65536]\n", ".tran 10n\nXU1 s.velmo D[65535:0]=d\n.check at 5n d[65535]=z d[0]=z\n");
    EXPECT_EQ(r.out, "b.cir:3: pass: d[65535], d[0] at 5ns\n1 passed, 0 failed\n");
}

// Drivers that fight: two bench lines on one net are named before the run;
// at run time the first fight on each net names its drivers and time, and
// the end of the run says how often it came back. Drivers that agree, or a
// strong one over a pull, are no fight.
TEST_F(BenchTest, DriversThatFightAreNamedOncePerNet) {
    const std::string part = "PIN Q\nNPROP V = 0\nQ = V AFTER 10n\n";
    struct Case {
        const char* bench;
        const char* out;
    } cases[] = {
        {".tran 100n\n.level q 0\n.clock q 20n DELAY=10n\n",
         "b.cir:3: warning: q is driven by .level on line 2 and .clock on line 3; where they disagree it is x\n"
         "10ns: warning: drivers fight on q: .level on line 2 drives 0 and .clock on line 3 drives 1\n"
         "b.cir: warning: the drivers of q fought 5 times, first at 10ns\n"
         "0 passed, 0 failed\n"},
        {".tran 10n\n.pullup p\n.pulldown p\n",
         "b.cir:3: warning: p is driven by .pullup on line 2 and .pulldown on line 3; where they disagree it is x\n"
         "0s: warning: drivers fight on p: .pullup on line 2 drives 1 and .pulldown on line 3 drives 0\n"
         "b.cir: warning: the drivers of p fought once, first at 0s\n"
         "0 passed, 0 failed\n"},
        {".tran 50n\nXU1 s.velmo Q=q PARAMS: V=1\nXU2 s.velmo Q=q PARAMS: V=0\n",
         "10ns: warning: drivers fight on q: XU1.Q drives 1 and XU2.Q drives 0\n"
         "b.cir: warning: the drivers of q fought once, first at 10ns\n"
         "0 passed, 0 failed\n"},
        {".tran 50n\nXU1 s.velmo Q=q PARAMS: V=1\nXU2 s.velmo Q=q PARAMS: V=1\n.pullup p\n.pullup p\n.level p 0\n",
         "0 passed, 0 failed\n"},
        // Open-drain lines share a net by design; a bus stimulus fights on
        // the one net another line drives too.
        {".tran 50n\n.pullup s\n.pattern s DRIVE=opendrain 0 1 10n 0\n.pattern s DRIVE=opendrain 0 0 20n 1\n"
         ".bus d[1:0]\n.level d 2\n.pattern d[0] 0 0 30n 1\n",
         "b.cir:7: warning: d[0] is driven by .level on line 6 and .pattern on line 7; where they disagree it is x\n"
         "30ns: warning: drivers fight on d[0]: .level on line 6 drives 0 and .pattern on line 7 drives 1\n"
         "b.cir: warning: the drivers of d[0] fought once, first at 30ns\n"
         "0 passed, 0 failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bench);
        const Run r = run(part, c.bench);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitCode, 0);
    }
}

// .check noconflict makes a fight on its nets a failure; --strict makes
// any warning of the run one.
TEST_F(BenchTest, AFightFailsTheBenchWhenAskedTo) {
    const std::string fight = ".tran 100n\n.level q 0\n.clock q 20n DELAY=10n\n.level r 1\n";
    const std::string warnings =
        "b.cir:3: warning: q is driven by .level on line 2 and .clock on line 3; where they disagree it is x\n"
        "10ns: warning: drivers fight on q: .level on line 2 drives 0 and .clock on line 3 drives 1\n"
        "b.cir: warning: the drivers of q fought 5 times, first at 10ns\n";
    Run r = run("", fight + ".check noconflict r\n.check noconflict r q\n");
    EXPECT_EQ(r.out, warnings +
                         "b.cir:5: pass: no drivers fight on r\n"
                         "b.cir:6: FAIL: no drivers fight on r, q: expected none, got q at 10ns (.level on line 2 "
                         "drives 0 and .clock on line 3 drives 1), 5 times in all\n"
                         "1 passed, 1 failed\n");
    EXPECT_EQ(r.exitCode, 1);

    testbench::BenchOptions strict;
    strict.strict = true;
    r = run("", fight, strict);
    EXPECT_EQ(r.out, warnings + "b.cir: FAIL: --strict: the run warned 1 time\n0 passed, 1 failed\n");
    EXPECT_EQ(r.exitCode, 1);
    // Read-time warnings are the bench's, not the run's.
    r = run("", ".tran 10n\n.level q 0\n.level q 0\n", strict);
    EXPECT_EQ(r.out,
              "b.cir:3: warning: q is driven by .level on line 2 and .level on line 3; where they disagree it is x\n"
              "0 passed, 0 failed\n");
    EXPECT_EQ(r.exitCode, 0);
}

// An instant that never settles names the nets that kept changing and the
// parts on them: here a ring of three inverters.
TEST_F(BenchTest, AnUnsettledInstantNamesTheNetsAndPartsStillChanging) {
    const Run r = run("PIN I, O\nON EVENT EI_INPUT\n  O = NOT I\nENDON\n",
                      ".tran 1u\nXU1 s.velmo I=a O=b\nXU2 s.velmo I=b O=c\nXU3 s.velmo I=c O=a\n.pulldown a\n"
                      "XU4 s.velmo I=a O=quiet\n");
    EXPECT_EQ(r.out,
              "b.cir: error: the circuit does not settle at 0s: still changing after 10000 delta cycles; the nets "
              "that kept changing, with the parts on them: a (XU1, XU3 and XU4), b (XU1 and XU2), c (XU2 and XU3) "
              "and quiet (XU4)\n"
              "0 passed, 0 failed\n");
    EXPECT_EQ(r.exitCode, 1);
}

// A part is not told of the changes its own strong output makes, yet once
// it lets the pin go it sees the edge from the level it drove.
TEST_F(BenchTest, AReleasedOutputShowsTheEdgeFromTheLevelThePartDrove) {
    const Run r = run("PIN Q\nON BOOT\n  Q = SHI\nENDON\nON TIMER 1 AFTER 100n\n  Q = FLT\nENDON\n"
                      "ON EVENT EI_INPUT\n  IF Q = NEGEDGE THEN PRINT \"Q fell\"\n"
                      "  IF Q = FF THEN PRINT \"Q low, no edge\"\nENDON\n",
                      ".tran 200n\nXU1 s.velmo Q=q\n.pulldown q\n");
    EXPECT_EQ(r.out, "0s: XU1: Q low, no edge\n100ns: XU1: Q fell\n0 passed, 0 failed\n");
}
