// velmo encode and velmo decode, as a part author uses them: a script file
// turned into HDL property lines to paste into a part, and property lines
// turned back into the script the part would run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/velmo_tool.h"

namespace {

namespace fs = std::filesystem;
using velmo::testing::ToolResult;

// Runs the velmo tool on files and standard input prepared by the fixture and compares stdout,
// stderr and exit status exactly in nearly every case. Encoding is checked twice: against literal
// property lines for one small script, and by a round trip in which the printed lines are parsed,
// measured, joined and then handed unchanged to decode. Decode is also fed handwritten lines, to
// pin which property wins and how line ends are treated. The last test covers refusals, where
// stdout must stay empty.
class EncodeDecodeTool : public velmo::testing::VelmoTool {};

// The property lines velmo encode printed, as NAME and VALUE.
std::vector<std::pair<std::string, std::string>> propertyLines(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    // Ending at out.size() means that a final newline adds no empty entry, and that empty output
    // gives no entries at all.
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        // Without a last newline, end is npos and the count is huge; substr then stops at the end
        // of the text.
        const std::string line = out.substr(start, end - start);
        // The split is at the first equals sign, because Base64 padding may put more of them at
        // the end of a value. A line without one becomes a name with an empty value.
        const size_t equals = line.find('=');
        lines.push_back({line.substr(0, equals), equals == std::string::npos ? "" : line.substr(equals + 1)});
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

TEST_F(EncodeDecodeTool, PrintsThePropertiesThatCarryTheScript) {
    struct Case {
        std::vector<std::string> flags;
        std::string out;
    };
    // The script's 6 bytes make 8 Base64 characters, 12 with the marker, so --max 3 gives four
    // full values. In hex they make 12 digits, which --max 5 cuts into 5, 5 and 2.
    const std::vector<Case> cases = {
        {{}, "HDL=B64:UElOIEEK\n"},
        {{"--base64"}, "HDL=B64:UElOIEEK\n"},
        {{"--hex"}, "HDL=50494E20410A\n"},
        // The value is cut at every N characters, the marker included.
        {{"--max", "3"}, "HDL=B64\nHDL1=:UE\nHDL2=lOI\nHDL3=EEK\n"},
        {{"--hex", "--max", "5"}, "HDL=50494\nHDL1=E2041\nHDL2=0A\n"},
    };
    write("s.velmo", "PIN A\n");
    for (const auto& c : cases) {
        std::vector<std::string> args{"encode"};
        // Flags stand before the file name here and after it in the round trip below, so both
        // orders are covered.
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back("s.velmo");
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolResult r = velmo(args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// Every byte comes back as it was, whatever the encoding and split; the
// properties are HDL, HDL1, ... in order, each as long as --max allows.
TEST_F(EncodeDecodeTool, DecodeGivesBackTheEncodedScript) {
    // The last script needs its explicit length of 15: it holds a NUL as byte 14, where
    // construction from a plain C string would stop. It also carries a byte, FF, that is never
    // valid in UTF-8.
    std::vector<std::string> scripts = {
        "",
        "PIN A\r\nA = 1\r\n",
        std::string("PRINT \"\t\xC3\xA9\xFF\"\n\0x", 15),
    };
    for (const auto& entry : fs::directory_iterator(VELMO_EXAMPLES))
        if (entry.path().extension() == ".velmo") scripts.push_back(read(entry.path().string()));

    struct Encoding {
        std::vector<std::string> flags;
        bool hex;
        size_t max;   // longest value
    };
    // The rows without --max expect 200, which pins the tool's default length. The row with 7
    // limits the example scripts: HDL to HDL999 hold 7000 characters, so after the marker there is
    // room for 1749 groups of four, or 5247 bytes. A longer example would fail to encode here.
    const std::vector<Encoding> encodings = {
        {{}, false, 200},
        {{"--max", "7"}, false, 7},
        {{"--max", "100000"}, false, 100000},
        {{"--hex"}, true, 200},
        {{"--hex", "--max", "33"}, true, 33},
    };
    for (const auto& script : scripts) {
        write("s.velmo", script);
        for (const auto& [flags, hex, max] : encodings) {
            if (hex && script.empty()) continue;   // refused, below
            std::vector<std::string> args{"encode", "s.velmo"};
            args.insert(args.end(), flags.begin(), flags.end());
            SCOPED_TRACE(script.substr(0, 40) + " " + ::testing::PrintToString(flags));

            const ToolResult encoded = velmo(args);
            ASSERT_EQ(encoded.status, 0) << encoded.err;
            const auto lines = propertyLines(encoded.out);
            // An empty script still has to print a line in Base64, since its value keeps the
            // marker.
            ASSERT_FALSE(lines.empty());
            std::string value;
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].first, i == 0 ? "HDL" : "HDL" + std::to_string(i));
                // Only the last value may be shorter than max; a short one earlier would mean the
                // cut is uneven.
                if (i + 1 < lines.size()) EXPECT_EQ(lines[i].second.size(), max);
                else EXPECT_LE(lines[i].second.size(), max);
                value += lines[i].second;
            }
            if (hex) {
                // Two digits a byte and nothing else: hex carries no marker.
                EXPECT_EQ(value.size(), 2 * script.size());
                EXPECT_EQ(value.find_first_not_of("0123456789ABCDEF"), std::string::npos) << value;
            } else {
                // Searching backwards from position 0 can match only there, so this tests the
                // prefix.
                EXPECT_EQ(value.rfind("B64:", 0), 0u) << value;
            }

            write("properties.txt", encoded.out);
            const ToolResult fromFile = velmo({"decode", "properties.txt"});
            EXPECT_EQ(fromFile.out, script);
            EXPECT_EQ(fromFile.err, "");
            EXPECT_EQ(fromFile.status, 0);
            EXPECT_EQ(velmo({"decode"}, encoded.out).out, script) << "from standard input";
        }
    }
}

TEST_F(EncodeDecodeTool, DecodeReadsPropertyLinesAsThePartDoes) {
    struct Case {
        const char* what;
        std::string lines;
        std::string out;
    };
    // The file declares pin Q while the HDL values below spell pin A, so the output shows which
    // source decode used.
    write("part.velmo", "PIN Q\n");
    // In the first case the pieces B64:UElO and IEEK have to be joined across the blank line, with
    // their carriage returns dropped, to give the script.
    const std::vector<Case> cases = {
        {"CR LF, blank lines and other properties", "ROUT=1k\r\n\r\nHDL=B64:UElO\r\nHDL1=IEEK\r\nPRIMITIVE=PASSIVE\r\n",
         "PIN A\n"},
        {"HDLFILE relative to the current directory", "HDLFILE=part.velmo\n", "PIN Q\n"},
        {"HDL comes before HDLFILE", "HDLFILE=part.velmo\nHDL=50494E20410A\n", "PIN A\n"},
        {"an empty HDL counts as absent", "HDL=\nHDLFILE=part.velmo\n", "PIN Q\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult r = velmo({"decode"}, c.lines);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(EncodeDecodeTool, RefusedInputsPrintNothingAndSayWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string err;
        int status;
    };
    write("empty.velmo", "");
    write("long.velmo", std::string(1000, 'x'));
    // Status 1 goes with content the tool read but cannot turn into a result, including an HDLFILE
    // that will not open; status 2 goes with an unreadable argument file or a malformed line. The
    // 1340 is 1000 bytes in 334 groups of four characters, 1336, plus 4 for the marker, against
    // the 1000 names from HDL to HDL999.
    const std::vector<Case> cases = {
        {"encode: an empty script in hex", {"encode", "--hex", "empty.velmo"}, "",
         "velmo encode: empty.velmo: an empty script has no hex form; use Base64\n", 1},
        {"encode: more properties than the part reads", {"encode", "--max", "1", "long.velmo"}, "",
         "velmo encode: long.velmo: the script needs 1340 properties of 1 characters, but only HDL to "
         "HDL999 are read; allow longer properties\n", 1},
        {"encode: a missing file", {"encode", "missing.velmo"}, "",
         "velmo encode: cannot read missing.velmo: No such file or directory\n", 2},
        {"decode: no script property", {"decode"}, "ROUT=1k\n",
         "velmo decode: the part has no HDL or HDLFILE property\n", 1},
        {"decode: HDL not hex", {"decode"}, "HDL=50494E2\n",
         "velmo decode: property HDL is not valid hex / B64: data\n", 1},
        {"decode: a line that is not NAME=VALUE", {"decode"}, "HDL=B64:UElO\nIEEK\n",
         "velmo decode: line 2 is not NAME=VALUE\n", 2},
        {"decode: HDLFILE not found", {"decode"}, "HDLFILE=missing.velmo\n",
         "velmo decode: cannot open HDLFILE missing.velmo\n", 1},
        {"decode: a missing file", {"decode", "missing.txt"}, "",
         "velmo decode: cannot read missing.txt: No such file or directory\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult r = velmo(c.args, c.input);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }

    // Command-line mistakes: encode needs a file, whereas decode without one reads standard input.
    // Only the status and the presence of a message are checked, so its wording may change freely.
    const std::vector<std::vector<std::string>> mistakes = {
        {"encode"}, {"encode", "--hex", "--base64", "long.velmo"}, {"encode", "--max", "0", "long.velmo"},
        {"decode", "a.txt", "b.txt"}};
    for (const auto& args : mistakes) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolResult r = velmo(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

}  // namespace
