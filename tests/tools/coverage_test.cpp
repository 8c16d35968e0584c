// velmo test --coverage: which script lines ran, exactly, as lcov reads
// them; counts added up over benches and .step points.
#include <cstdio>
#include <map>
#include <set>

#include "tests/tools/velmo_tool.h"

namespace velmo::testing {
namespace {

// The DA lines of `file`'s record: line -> times run.
std::map<int, long> lineCounts(const std::string& info, const std::string& file) {
    std::map<int, long> lines;
    const size_t start = info.find("SF:" + file + "\n");
    if (start == std::string::npos) return lines;
    std::istringstream record(info.substr(start, info.find("end_of_record", start) - start));
    for (std::string line; std::getline(record, line);) {
        int number = 0;
        long hits = 0;
        if (std::sscanf(line.c_str(), "DA:%d,%ld", &number, &hits) == 2) lines[number] = hits;
    }
    return lines;
}

class Coverage : public VelmoTool {};

TEST_F(Coverage, MarksExactlyTheLinesThatRan) {
    // Numbered so that the table below can name the lines.
    write("branches.velmo",
          "PIN CLK\n"                 // 1  declarations have no statements
          "PIN Q\n"                   // 2
          "INT N = 0\n"               // 3
          "ON BOOT\n"                 // 4  a handler's head runs at every event
          "  Q = 0\n"                 // 5
          "ENDON\n"                   // 6
          "ON EVENT EI_INPUT\n"       // 7
          "  IF CLK = POSEDGE THEN\n" // 8  the branch above an ELSE ends with a jump, not the ELSE
          "    N = N + 1\n"           // 9
          "  ELSEIF N > 1000 THEN\n"  // 10 tested, never true
          "    N = 0\n"               // 11
          "  ELSE\n"                  // 12 no statement of its own, as ENDIF
          "    N = N - 1\n"           // 13
          "  ENDIF\n"                 // 14
          "ENDON\n"                   // 15
          "ON EVENT 77\n"             // 16 never raised
          "  N = 0\n"                 // 17
          "ENDON\n");                 // 18
    write("flow.velmo",
          "PIN CLK\n"                            // 1
          "PIN Q\n"                              // 2
          "INT I, S\n"                           // 3
          "ON EVENT EI_INPUT\n"                  // 4
          "  S = 0 : I = 0\n"                    // 5
          "  WHILE I < 3\n"                      // 6
          "    S = S + I : I = I + 1\n"          // 7
          "  WEND\n"                             // 8
          "  GOTO DONE\n"                        // 9
          "  S = 99\n"                           // 10 after the GOTO
          "  Q = 1 : S = 98\n"                   // 11
          "DONE:\n"                              // 12
          "  IF S = 3 THEN Q = 1 ELSE Q = 0\n"   // 13
          "ENDON\n");                            // 14
    // Six edges: rising at 0, 4n, 8n; falling at 2n, 6n, 10n.
    write("branches.cir", ".tran 10n\nXU1 branches.velmo CLK=clk Q=q\n.clock clk 4n\n");
    write("flow.cir", ".tran 10n\nXU1 flow.velmo CLK=clk Q=q\n.clock clk 4n\n");
    const ToolResult r = velmo({"test", ".", "--coverage", "run.info", "-j", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string info = read("run.info");
    const std::string dir = std::filesystem::canonical(dir_).string();

    struct Case {
        std::string script;
        std::set<int> ran, missed;   // every other line has no statements and is not listed
    };
    const std::vector<Case> cases = {
        {"branches.velmo", {4, 5, 7, 8, 9, 10, 13, 16}, {11, 17}},
        {"flow.velmo", {4, 5, 6, 7, 9, 13}, {10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::set<int> ran, missed;
        for (const auto& [line, hits] : lineCounts(info, dir + "/" + c.script)) (hits > 0 ? ran : missed).insert(line);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(missed, c.missed);
    }
    // The loop's body ran three times per event; the GOTO's line as often
    // as the handler.
    const std::map<int, long> flow = lineCounts(info, dir + "/flow.velmo");
    EXPECT_EQ(flow.at(7), 3 * flow.at(5));
    EXPECT_EQ(flow.at(9), flow.at(5));
    // Handlers as functions, the one never entered at 0.
    EXPECT_NE(info.find("FN:16,ON EVENT 77\n"), std::string::npos) << info;
    EXPECT_NE(info.find("FNDA:0,ON EVENT 77\n"), std::string::npos) << info;
    EXPECT_NE(info.find("FNDA:1,ON BOOT\n"), std::string::npos) << info;
    EXPECT_NE(info.find("FNDA:" + std::to_string(flow.at(5)) + ",ON EVENT EI_INPUT\n"), std::string::npos) << info;
}

TEST_F(Coverage, AddsUpOverBenchesAndStepPoints) {
    write("boot.velmo", "PIN Q\nON BOOT\n  Q = 1\nENDON\n");
    write("one.cir", ".tran 1n\nXU1 boot.velmo Q=q\n");
    write("two.cir", ".tran 1n\nXU1 boot.velmo Q=q\nXU2 boot.velmo Q=r\n");
    write("stepped.cir", ".tran 1n\n.param P=1\n.step param P list 1 2 3\nXU1 boot.velmo Q=q\n");
    ASSERT_EQ(velmo({"test", ".", "--coverage", "run.info"}).status, 0);
    const std::string dir = std::filesystem::canonical(dir_).string();
    EXPECT_EQ(lineCounts(read("run.info"), dir + "/boot.velmo").at(3), 1 + 2 + 3);
    // velmo run counts a stepped bench's points alike.
    ASSERT_EQ(velmo({"run", "stepped.cir", "--coverage", "step.info"}).status, 0);
    EXPECT_EQ(lineCounts(read("step.info"), dir + "/boot.velmo").at(3), 3);
    const ToolResult unwritable = velmo({"test", "one.cir", "--coverage", "nowhere/run.info"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "velmo test: cannot write nowhere/run.info\n");
    // Without the option nothing is written, and no counts file is left.
    ASSERT_EQ(velmo({"test", "one.cir"}).status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".counts"), std::string::npos) << entry.path();
}

TEST_F(Coverage, MergesCountsThatSeparateProcessesWrote) {
    // Benches run as processes of their own (CTest's), each library load
    // appending to one counts file, add up to the tracefile velmo test
    // writes when it runs them all.
    write("boot.velmo", "PIN Q\nON BOOT\n  Q = 1\nENDON\n");
    write("flip.velmo", "PIN CLK, Q\nON EVENT EI_INPUT\n  IF CLK = POSEDGE THEN Q = 1 ELSE Q = 0\nENDON\n");
    write("one.cir", ".tran 1n\nXU1 boot.velmo Q=q\n");
    write("two.cir", ".tran 10n\nXU1 boot.velmo Q=q\nXU2 flip.velmo CLK=clk Q=r\n.clock clk 4n\n");
    setenv("VELMO_COVERAGE_FILE", "shared.counts", 1);
    const int one = velmo({"run", "one.cir"}).status, two = velmo({"run", "two.cir"}).status;
    unsetenv("VELMO_COVERAGE_FILE");
    ASSERT_EQ(one, 0);
    ASSERT_EQ(two, 0);
    ASSERT_EQ(velmo({"test", ".", "--coverage", "together.info"}).status, 0);
    const ToolResult merged = velmo({"coverage", "merge", "shared.counts", "--benches", ".", "-o", "merged.info"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(read("merged.info"), read("together.info"));
    const std::string dir = std::filesystem::canonical(dir_).string();
    EXPECT_EQ(lineCounts(read("merged.info"), dir + "/boot.velmo").at(3), 2);   // one part in each bench
    // A counts file no library wrote adds nothing; one that is not counts
    // is refused.
    ASSERT_EQ(velmo({"coverage", "merge", "none.counts", "--benches", ".", "-o", "empty.info"}).status, 0);
    EXPECT_EQ(read("empty.info"), "");
    write("bad.counts", "script 0123456789abcdef\nline three 4\nend\n");
    const ToolResult bad = velmo({"coverage", "merge", "bad.counts", "--benches", ".", "-o", "bad.info"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("velmo coverage merge: ", 0), 0u) << bad.err;
}

}  // namespace
}  // namespace velmo::testing
