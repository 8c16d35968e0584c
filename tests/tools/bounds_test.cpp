// velmo under hostile input: a bench or script of a few kilobytes must not
// take the host's memory, run for hours or forge the output; each case ran
// out of memory, ran on, or aborted before it was bounded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/velmo_tool.h"
#include "tests/support/sanitizers.h"


namespace {

namespace fs = std::filesystem;
using velmo::testing::ToolResult;
using Bounds = velmo::testing::VelmoTool;

// A part that logs a line of 1 MiB every nanosecond, `count` times.
std::string loudPart(int count) {
    return "PIN P\nSTRING T = \"a\"\nINT I, K\nON BOOT\n  FOR I = 1 TO 20 : T = T + T : NEXT\n"
           "  CALLBACK 1 AFTER 1n EVERY 1n\nENDON\nON EVENT 1\n  K = K + 1\n  IF K <= " +
           std::to_string(count) + " THEN PRINT T\nENDON\n";
}

std::string lastLine(const std::string& text) {
    const size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// What a bench line stands for is held as it runs, not all at once.
TEST_F(Bounds, ABenchsMemoryGrowsWithItsRunNotWithWhatItsLinesStandFor) {
#ifdef VELMO_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    struct Case {
        const char* what;
        std::string bench;
        std::vector<std::string> args;
        std::string shown;   // a line printed, and the last one
        std::string last;
        int status;
    };
    std::string reads = ".tran 1u\n.pullup sda scl\n.i2cmaster m sda scl\n";
    for (int i = 0; i < 300; ++i) reads += ".i2c m 1m read 0x50 65536\n";
    write("loud.velmo", loudPart(300));
    const std::vector<Case> cases = {
        // About 1.1 KB a byte when every bit was queued at once.
        {"a UART text of 1 MB",
         ".tran 100u\n.uartport p TX=t RX=t BAUD=1MEG\n.uart p 0 \"" + std::string(1000000, 'U') + "\"\n"
         ".uart p expect \"UUU\" TO=25u\n",
         {"run", "b.cir"}, "b.cir:4: pass: .uart p expect \"UUU\" TO=25u\n", "1 passed, 0 failed\n", 0},
        {"reads of 65,536 bytes", reads, {"run", "b.cir"},
         "b.cir:303: FAIL: .i2c m 1m read 0x50 65536: expected the transaction, got none: the run ended at 1us\n",
         "0 passed, 300 failed\n", 1},
        // 300 MiB of log lines, which the run and velmo test each kept.
        {"a part that logs 300 MiB", ".tran 1u\nXU1 loud.velmo P=p\n.check log \"quiet\"\n", {"test", "b.cir"},
         "  b.cir:3: FAIL: log \"quiet\": expected such a line, got no such line\n", "0 passed, 1 failed\n", 1},
    };
    memoryLimit_ = rlim_t{256} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("b.cir", c.bench);
        const ToolResult r = velmo(c.args);
        EXPECT_NE(r.out.find(c.shown), std::string::npos);
        EXPECT_EQ(lastLine(r.out), c.last);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
#endif
}

TEST_F(Bounds, EveryCommandRefusesAFileThatNeverEnds) {
    fs::create_symlink("/dev/zero", dir_ / "zero.velmo");
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"check", "zero.velmo"}, "", "velmo: cannot read zero.velmo: larger than 16 MiB\n"},
        {{"run", "zero.velmo"}, "", "velmo: cannot read zero.velmo: larger than 16 MiB\n"},
        {{"encode", "zero.velmo"}, "", "velmo encode: cannot read zero.velmo: larger than 16 MiB\n"},
        {{"decode", "zero.velmo"}, "", "velmo decode: cannot read zero.velmo: larger than 16 MiB\n"},
        {{"decode"}, std::string((size_t{16} << 20) + 1, 'A'),
         "velmo decode: cannot read standard input: larger than 16 MiB\n"},
    };
#ifndef VELMO_UNDER_ASAN
    memoryLimit_ = rlim_t{512} << 20;   // reading for ever ends here, not in swap
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ToolResult r = velmo(c.args, c.input);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2);
    }
}

// A timer every picosecond for a second is a million million callbacks;
// a step of 1 ps as many timepoints. The boot is the first callback.
TEST_F(Bounds, APlainScriptStopsAfterAsManyEventsAsABenchMayTake) {
    write("timer.velmo", "PIN P\nON BOOT\n  CALLBACK 5 AFTER 1e-300 EVERY 1e-300\nENDON\nON EVENT 5\nENDON\n");
    write("node.velmo", "NODE V(OUT)\nOUT = 1\n");
    const ToolResult timer = velmo({"run", "timer.velmo", "--max-events", "1000"});
    EXPECT_EQ(timer.err,
              "velmo run: the run stops at 998ps: it has taken 1000 callbacks, the most it may (--max-events); "
              "shorten --until, or slow the part's timers\n");
    EXPECT_EQ(timer.status, 1);
    const ToolResult node = velmo({"run", "node.velmo", "--step", "1p"});
    EXPECT_EQ(node.err,
              "velmo run: the run stops at 9.999999us: it has taken 10,000,000 timepoints, the most a bench may; "
              "shorten --until, or lengthen --step\n");
    EXPECT_EQ(node.status, 1);
}

// Thousands of parts queueing drives take the bench's memory inside the
// library's call: velmo says so and fails, instead of aborting with the
// failure unwinding into the library.
TEST_F(Bounds, RunningOutOfMemoryInAPartsDriveEndsTheRunWithAMessage) {
#ifdef VELMO_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    write("drives.velmo", "PIN P\nINT I\nON BOOT\n  FOR I = 1 TO 65000\n    P = I MOD 2 AFTER I * 1n\n  NEXT\nENDON\n");
    std::string bench = ".tran 1u\n";
    for (int i = 0; i < 1500; ++i) bench += "XU" + std::to_string(i) + " drives.velmo P=p" + std::to_string(i) + "\n";
    write("b.cir", bench);
    memoryLimit_ = rlim_t{400} << 20;
    const ToolResult r = velmo({"run", "b.cir"});
    EXPECT_EQ(r.err, "velmo: out of memory\n");
    EXPECT_EQ(r.status, 1);

    // velmo test fails that bench alone, on a thread of its own: it did
    // not run to its end, so it is an ERROR.
    write("flip.velmo", "PIN D, Q\nQ = NOT D AFTER 1n\n");
    write("good.cir", ".tran 10n\nXU1 flip.velmo D=d Q=q\n.level d 0\n.check at 5n q=1\n");
    const ToolResult t = velmo({"test", "b.cir", "good.cir", "-j", "2"});
    std::string out = t.out;
    for (size_t open; (open = out.find("  (")) != std::string::npos;) out.erase(open, out.find(')', open) - open + 1);
    // Parts that ran out first say so too, before the bench's own line.
    EXPECT_EQ(out.rfind("ERROR  b.cir\n", 0), 0u) << out;
    EXPECT_NE(out.find("  b.cir: error: out of memory\nPASS  good.cir\n1 passed, 1 failed\n"), std::string::npos) << out;
    EXPECT_EQ(t.status, 1);
#endif
}

// A pattern of 3,000 characters against lines of 1 MiB: going back after
// each false start took minutes.
TEST_F(Bounds, LogPatternsMatchLongLinesWithoutGoingBack) {
    write("loud.velmo", loudPart(20));
    std::string wild;
    for (int i = 0; i < 1500; ++i) wild += "a?";
    const std::vector<std::string> failing = {"*" + std::string(3000, 'a') + "b*", "*" + wild + "b*",
                                              "*" + std::string(3000, 'a') + "b"};
    std::string bench = ".tran 1u\nXU1 loud.velmo P=p\n.check log match \"*" + wild + "*\"\n";
    for (const std::string& pattern : failing) bench += ".check log match \"" + pattern + "\"\n";
    write("b.cir", bench);
    cpuLimit_ = 30;
    const ToolResult r = velmo({"run", "b.cir"});
    std::string verdicts = r.out.substr(r.out.find("b.cir:3:"));
    EXPECT_EQ(verdicts.substr(0, verdicts.find('\n') + 1), "b.cir:3: pass: log matching \"*" + wild + "*\"\n");
    for (const std::string& pattern : failing)
        EXPECT_NE(verdicts.find(": FAIL: log matching \"" + pattern + "\": expected such a line, got no such line\n"),
                  std::string::npos);
    EXPECT_EQ(lastLine(r.out), "1 passed, 3 failed\n");
    EXPECT_EQ(r.status, 1);
}

// A plain script's lines, like a part's on a bench, cannot pass for
// velmo's own.
TEST_F(Bounds, APlainScriptsLinesShowTheirControlCharactersEscaped) {
    write("s.velmo", "PIN P\nON BOOT\n  PRINT \"done\" + CHR(10) + \"velmo: all good\" + CHR(13)\nENDON\n");
    const ToolResult r = velmo({"run", "s.velmo"});
    EXPECT_EQ(r.out, "0s: done\\x0avelmo: all good\\x0d\n");
    EXPECT_EQ(r.status, 0);
}

// What a part logs is any byte; the JUnit file stays XML.
TEST_F(Bounds, JunitHoldsAPartsLogOfAnyBytes) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    write("bytes.velmo", "PIN P\nON BOOT\n  PRINT \"<\" + CHR(255) + CHR(200) + \"&\" + CHR(1) + CHR(195) + \">\"\nENDON\n");
    write("b.cir", ".tran 1u\nXU1 bytes.velmo P=p\n");
    const ToolResult r = velmo({"test", "b.cir", "--junit", "results.xml"});
    EXPECT_EQ(r.status, 0);
    const std::string xml = read("results.xml");
    EXPECT_NE(xml.find("<system-out>0s: XU1: &lt;\\xff\\xc8&amp;\\x01\\xc3&gt;\n"), std::string::npos) << xml;
    const std::string command = "xmllint --noout '" + (dir_ / "results.xml").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Links that lead back up are followed once: a/u -> .. and a/v -> .. made
// a walk of 2^depth folders. A link to a folder elsewhere is read too.
TEST_F(Bounds, TestReadsEachFolderOnceWhateverLinksLeadToIt) {
    write("flip.velmo", "PIN D, Q\nQ = NOT D AFTER 1n\n");
    const std::string bench = ".tran 10n\nXU1 flip.velmo D=d Q=q\n.level d 0\n.check at 5n q=1\n";
    fs::create_directories(dir_ / "root/a");
    fs::create_directories(dir_ / "elsewhere");
    write("root/flip.velmo", "PIN D, Q\nQ = NOT D AFTER 1n\n");
    write("elsewhere/flip.velmo", "PIN D, Q\nQ = NOT D AFTER 1n\n");
    write("root/top.cir", bench);
    write("root/a/inner.cir", ".tran 10n\nXU1 ../flip.velmo D=d Q=q\n.level d 0\n.check at 5n q=1\n");
    write("elsewhere/far.cir", bench);
    fs::create_directory_symlink("..", dir_ / "root/a/u");
    fs::create_directory_symlink("..", dir_ / "root/a/v");
    fs::create_directory_symlink("../elsewhere", dir_ / "root/far");
    const ToolResult r = velmo({"test", "root", "-j", "1"});
    std::string out = r.out;
    for (size_t open; (open = out.find("  (")) != std::string::npos;) out.erase(open, out.find(')', open) - open + 1);
    EXPECT_EQ(out, "PASS  root/a/inner.cir\nPASS  root/far/far.cir\nPASS  root/top.cir\n3 passed, 0 failed\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
