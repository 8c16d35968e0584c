// velmo check, run as a part author runs it: script files in a scratch
// directory, the exact stdout, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/velmo_tool.h"

namespace {

namespace fs = std::filesystem;
using velmo::testing::ToolResult;

// These tests hand small scripts and benches to velmo check and compare all it prints with the
// expected text. Most of them are tables: a loop writes a row's script under a fixed name, runs
// the tool once and compares the output and exit status, so a new case is a new row. The statuses
// form a scale the tests share: 0 for a clean compile or warnings alone, 1 for a script that does
// not compile, 2 for a file that cannot be read, a bench that is refused or a mistaken command
// line. The last tests cover the shipped examples and the help text.
class CheckTool : public velmo::testing::VelmoTool {};

// One run of the tool: flags go between "check" and the file name, and out is the whole of stdout,
// so an empty out demands silence. There is no field for stderr because it must be empty in every
// row.
struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string script;
    std::string out;
    int status;
};

const std::string kUndeclared = "PIN A\nB = 1\n";
const std::string kWarning = "PIN A\nINT X\nX = A AND 255\n";
const std::string kWarningThenError = "PIN A\nINT X\nX = A OR 2\nY = 1\n";
const std::string kOpenIf = "PIN A\nWHILE A\n  IF A THEN\n    A = 1\nWEND\n";

TEST_F(CheckTool, ReportsErrorsAndWarningsInEachMode) {
    const std::vector<Case> cases = {
        {"clean script prints nothing", {}, "PIN A\nA = 1\n", "", 0},
        {"first error", {}, kUndeclared,
         "s.velmo:2: error: unknown statement or undeclared variable B\n", 1},
        {"warning only", {}, kWarning,
         "s.velmo:3: warning: AND is logical (true/false); for a bit mask use &\n", 0},
        {"warnings come before the error", {}, kWarningThenError,
         "s.velmo:3: warning: OR is logical (true/false); for a bit mask use |\n"
         "s.velmo:4: error: unknown statement or undeclared variable Y\n", 1},
        {"CR LF line ends count lines by LF", {}, "PIN A\r\n\r\nB = 1\r\n",
         "s.velmo:3: error: unknown statement or undeclared variable B\n", 1},
        {"empty script", {}, "", "s.velmo:1: error: the script declares no PIN or NODE\n", 1},
        {"a byte-order mark is no part of the script", {}, "\xEF\xBB\xBFPIN A\r\nA = 1\r\n", "", 0},
        {"bytes above 127 are shown escaped", {}, "PIN A\nA = \xE2\x80\x9C" "1\xE2\x80\x9D\n",
         "s.velmo:2: error: unexpected character '\\xe2'\n", 1},
        {"lexical error", {}, "PIN A\nPRINT \"open\n",
         "s.velmo:2: error: unterminated string\n", 1},
        {"a construct left open is noted where it opens", {}, kOpenIf,
         "s.velmo:5: error: WEND without a matching opening statement\n"
         "s.velmo:3: note: the IF at line 3 is still open\n", 1},
        {"so is one the end of the script leaves open", {}, "PIN A\nIF A THEN\n  A = 1\n",
         "s.velmo:4: error: 'ENDIF' expected, found end of script\n"
         "s.velmo:2: note: the IF at line 2 is still open\n", 1},

        {"log: clean script", {"--log"}, "PIN A\nA = 1\n", "", 0},
        {"log: error", {"--log"}, kUndeclared,
         "[VELMO] script error, line 2: unknown statement or undeclared variable B\n", 1},
        {"log: warning", {"--log"}, kWarning,
         "[VELMO] line 3: AND is logical (true/false); for a bit mask use &\n", 0},
        {"log: a failed compile shows only its error", {"--log"}, kWarningThenError,
         "[VELMO] script error, line 4: unknown statement or undeclared variable Y\n", 1},
        {"log: bytes above 127 escaped, as the library logs them", {"--log"}, "PIN A\nA = \xC3\xA9\n",
         "[VELMO] script error, line 2: unexpected character '\\xc3'\n", 1},
        {"log: no notes", {"--log"}, kOpenIf,
         "[VELMO] script error, line 5: WEND without a matching opening statement\n", 1},

        {"interface: not shown for a failed compile", {"--interface"}, kUndeclared,
         "s.velmo:2: error: unknown statement or undeclared variable B\n", 1},
        {"interface: after the warnings", {"--interface"}, kWarning,
         "s.velmo:3: warning: AND is logical (true/false); for a bit mask use &\n"
         "s.velmo: interface\n"
         "  pin 0 A\n", 0},
    };
    for (const auto& c : cases) {
        // A failed EXPECT does not end the loop, so the trace tells which row it came from.
        SCOPED_TRACE(c.what);
        write("s.velmo", c.script);
        std::vector<std::string> args{"check"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back("s.velmo");
        const ToolResult r = velmo(args);
        EXPECT_EQ(r.out, c.out);
        // Errors in a script are results and go to stdout; stderr stays empty even when the
        // compile fails.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
}

// Pins and nodes are each numbered from 0 in the order they first appear, and an ALIAS is listed
// under the name it stands for. A node named twice keeps one line that gathers its roles: ISENSE
// is OUT, so node 1 is both V output (+) and sense (+).
TEST_F(CheckTool, InterfaceListsWhatThePartMustProvide) {
    struct InterfaceCase {
        const char* what;
        std::string script;
        std::string lines;
    };
    // The CONTROL row's twenty bus pins. LED takes pin 0, so they start one higher: k = 0 gives
    // "pin 1 CTLA0" and k = 19 gives "pin 20 CTLA19".
    std::string controlPins;
    for (int k = 0; k < 20; ++k)
        controlPins += "  pin " + std::to_string(k + 1) + " CTLA" + std::to_string(k) + "\n";

    // Some rows also pin down defaults: CONTROL gives no MAX and is listed with 100, and UART
    // names no data bits and is listed with 8.
    const std::vector<InterfaceCase> cases = {
        {"pins, nodes, power and properties",
         "ALIAS CLK=Clock In\n"
         "PIN CLK, D[2]\n"
         "NODE LIVE IN\n"
         "ALIAS ISENSE=OUT\n"
         "NODE V(OUT, REF), SENSE(ISENSE, LOAD), I(DRV)\n"
         "POWER VCC, GND\n"
         "ALIAS DELAY=TPD\n"
         "NPROP DELAY = 10n\n"
         "IPROP MODE = 1\n"
         "MAP ON MODE\n"
         "CASE fast: DELAY = 1n\n"
         "ENDMAP\n"
         "MAP ON SPEED\n"
         "DEFAULT: MODE = 2\n"
         "ENDMAP\n",
         "  pin 0 Clock In\n"
         "  pin 1 D0\n"
         "  pin 2 D1\n"
         "  node 0 IN: live input\n"
         "  node 1 OUT: V output (+), sense (+)\n"
         "  node 2 REF: V output (-)\n"
         "  node 3 LOAD: sense (-)\n"
         "  node 4 DRV: I output\n"
         "  power VCC\n"
         "  power GND\n"
         "  property TPD (value)\n"
         "  property MODE (value, MAP ON)\n"
         "  property SPEED (MAP ON)\n"},
        {"CONTROL bus pins follow the script's pins",
         "PIN LED\nCONTROL VOL = 50, MIN = -10, STEP = 0.5, UNIT = \"%\"\n",
         "  pin 0 LED\n" + controlPins +
             "  control VOL: CTLA0..CTLA19, start 50, MIN -10, MAX 100, STEP 0.5, UNIT \"%\"\n"},
        {"bus blocks",
         "PIN SDA, SCL, CS, SCK, MOSI, MISO, TX, RX\n"
         "INT REG[4]\n"
         "I2C SDA, SCL ADDRESS $50 REGISTERS REG\n"
         "SPI CS, SCK, MOSI, MISO MODE 3 BITS 16 LSBFIRST\n"
         "UART TX, RX BAUD 9600 PARITY E STOP 2\n",
         "  pin 0 SDA\n  pin 1 SCL\n  pin 2 CS\n  pin 3 SCK\n"
         "  pin 4 MOSI\n  pin 5 MISO\n  pin 6 TX\n  pin 7 RX\n"
         "  I2C: SDA=SDA, SCL=SCL\n"
         "  SPI: select=CS, clock=SCK, data in=MOSI, data out=MISO, mode 3, 16 bits, LSB first\n"
         "  UART: TX=TX, RX=RX, 8 data bits, even parity, 2 stop bits\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("part.velmo", c.script);
        const ToolResult r = velmo({"check", "--interface", "part.velmo"});
        // The heading is added here, so a row holds only the lines below it.
        EXPECT_EQ(r.out, "part.velmo: interface\n" + c.lines);
        EXPECT_EQ(r.status, 0);
    }
}

// A bench is checked as a run would refuse it before its first instant:
// its parts' scripts, their pins, its lines; nothing runs.
TEST_F(CheckTool, ChecksABenchWithoutRunningIt) {
    // The PRINT is there to give a run away: the output is compared whole, so "booted" would fail
    // any row in which the part had started.
    write("part.velmo", "PIN A\nNPROP TPD = 1n\nPRINT \"booted\"\n");
    write("open.velmo", "PIN A\nIF A THEN\n  A = 1\n");
    const struct {
        // A script that does not compile gives 2 here, not the 1 it gives when checked by itself,
        // because the bench is refused. A property the script does not read is only a warning and
        // leaves 0.
        std::string bench;
        std::string out;
        int status;
    } cases[] = {
        {".tran 1u\nXU1 part.velmo A=a\n.check at 1n a=1\n", "", 0},
        {".tran 1u\nXU1 part.velmo A=a PARAMS: COLOUR=red\n", "b.cir:2: warning: XU1: the script reads no property COLOUR (it reads TPD)\n",
         0},
        {".tran 1u\nXU1 open.velmo A=a\n",
         "open.velmo:4: error: 'ENDIF' expected, found end of script\nopen.velmo:2: note: the IF at line 2 is still open\n",
         2},
        {".tran 1u\nXU1 part.velmo A=a B=b\n", "b.cir:2: error: XU1: the script has no pin B (its pins: A)\n", 2},
        {".tran 1u\nXU1 part.velmo A=a PARAMS: TPD=fast\n", "b.cir:2: error: XU1: property TPD has a bad value 'fast'\n", 2},
        {".tran 1u\nXU1 part.velmo A=a\n.check at 2u a=1\n",
         "b.cir:3: error: the check looks at 2us, after the stop time 1us of .tran on line 1\n", 2},
        {".tran 100u 10n\n", "b.cir:1: error: .tran's time step 100u is longer than its stop time 10n: write .tran "
                              "TSTEP TSTOP, e.g. .tran 10n 100u\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bench);
        write("b.cir", c.bench);
        const ToolResult r = velmo({"check", "b.cir"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
}

TEST_F(CheckTool, UnreadableFileExitsWithTwoAndTheOthersAreStillChecked) {
    write("good.velmo", "PIN A\n");
    write("bad.velmo", kUndeclared);
    // A folder with a script's extension: its name passes for a script, and only reading it fails.
    fs::create_directory(dir_ / "folder.velmo");

    // The unreadable names stand before and after bad.velmo, whose error must still be printed.
    // The status is then 2, which outranks the 1 that bad.velmo earns alone.
    const ToolResult r = velmo({"check", "good.velmo", "missing.velmo", "bad.velmo", "folder.velmo"});
    EXPECT_EQ(r.out, "bad.velmo:2: error: unknown statement or undeclared variable B\n");
    EXPECT_EQ(r.err,
              "velmo: cannot read missing.velmo: No such file or directory\n"
              "velmo: cannot read folder.velmo: Is a directory\n");
    EXPECT_EQ(r.status, 2);

    EXPECT_EQ(velmo({"check", "good.velmo", "bad.velmo"}).status, 1);
    EXPECT_EQ(velmo({"check", "good.velmo"}).status, 0);
}

// The shipped examples are what part authors copy from: they must compile
// without a single warning.
TEST_F(CheckTool, EveryExampleCompilesWithoutWarnings) {
    std::vector<std::string> args{"check"};
    // Only the folder itself is read, not those below it. The order of entries is unspecified,
    // which does no harm as no output is expected.
    for (const auto& entry : fs::directory_iterator(VELMO_EXAMPLES))
        if (entry.path().extension() == ".velmo") args.push_back(entry.path().string());
    // "check" itself is one of the six, so at least five examples must be found. Without this a
    // wrong or nearly empty folder could pass with little compiled.
    ASSERT_GE(args.size(), 6u);
    const ToolResult r = velmo(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(CheckTool, CommandLineMistakesExitWithTwo) {
    const std::vector<std::vector<std::string>> mistakes = {
        {}, {"check"}, {"check", "--bogus", "good.velmo"}, {"frobnicate"}};
    for (const auto& args : mistakes) {
        // back() on an empty vector is undefined, so the row without arguments needs a label of
        // its own.
        SCOPED_TRACE(args.empty() ? "(no arguments)" : args.back());
        const ToolResult r = velmo(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err, "");
    }
    // Placeholders in a user's words: FILE, N, TIME; not CLI11's types.
    for (const char* command : {"check", "run", "test", "encode", "decode"}) {
        SCOPED_TRACE(command);
        std::istringstream text(velmo({command, "--help"}).out);
        // A heading turns this on and the next empty line turns it off, so usage and description
        // text is not searched.
        bool options = false;   // in the Options: or Positionals: list
        for (std::string line; std::getline(text, line);) {
            if (line == "Options:" || line == "Positionals:") options = true;
            if (line.empty()) options = false;
            // An entry is indented by exactly two spaces. A third space marks the continuation of
            // a description, and the heading itself has no indent; both are skipped.
            if (!options || line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
            // "  --max N   description": the option and its placeholder.
            const std::string head = line.substr(0, line.find("  ", 2));
            // Only the head is searched, so a description may use these words. Its search for a
            // double space starts at 2 to step over the indent. The leading space in " INT" keeps
            // it from matching inside " UINT"; ":POSITIVE" and "=200" have none because they are
            // joined to the text before them.
            for (const char* type : {" TEXT", " UINT", " INT", " FLOAT", ":POSITIVE", "=200"})
                EXPECT_EQ(head.find(type), std::string::npos) << line;
        }
    }
    // The loop above only looks for what must be absent and would pass on empty help; this asks
    // for a placeholder that must be present.
    EXPECT_NE(velmo({"encode", "--help"}).out.find("--max N "), std::string::npos);
    EXPECT_EQ(velmo({"encode", "--max", "0", "x.velmo"}).status, 2);
    // Help that was asked for is a success and goes to stdout, while the mistakes above exit with
    // 2 and write to stderr.
    const ToolResult help = velmo({"check", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--interface"), std::string::npos);
    EXPECT_NE(help.out.find("--log"), std::string::npos);
}

}  // namespace
