// Where the model finds the script: HDL as hex or "B64:" Base64 split over
// HDL, HDL1, ..., or an HDLFILE in the current directory or beside the
// library; and the encoder that writes those properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace std::string_literals;

#include "tests/model/fake_simulator.h"

namespace velmo::testing {
namespace {

namespace fs = std::filesystem;

// One run of readScriptSource: the part gets these properties and nothing else, so a missing key
// stands for an absent property.
struct SourceCase {
    const char* name;
    std::map<std::string, std::string> properties;
    bool ok;
    // Which of the two it is follows from ok, so a failing case pins the exact wording of the
    // message.
    std::string result;   // the script, or the error text
};

// The pieces are joined before anything is decoded, so a cut may fall inside the marker or inside
// a byte: "B6", "4:UE" and "lO" become B64:UElO, which is PIN. An empty or absent HDLn ends the
// chain, and later pieces are ignored. Three Base64 characters such as UEl carry 18 bits, which
// give the two bytes PI and two bits that are dropped.
TEST(ScriptSource, DecodesPropertiesOrSaysWhyNot) {
    const std::string bad = "property HDL is not valid hex / B64: data";
    const SourceCase cases[] = {
        {"base64", {{"HDL", "B64:UElOIEEK"}}, true, "PIN A\n"},
        {"hex, both cases", {{"HDL", "50494e0D0A"}}, true, "PIN\r\n"},
        {"split at any character", {{"HDL", "B6"}, {"HDL1", "4:UE"}, {"HDL2", "lO"}}, true, "PIN"},
        {"hex split inside a byte", {{"HDL", "5"}, {"HDL1", "04"}, {"HDL2", "9"}}, true, "PI"},
        {"a gap ends the chain", {{"HDL", "B64:UElO"}, {"HDL1", ""}, {"HDL2", "QUFB"}}, true, "PIN"},
        {"missing HDL1 ends it too", {{"HDL", "5049"}, {"HDL2", "4E"}}, true, "PI"},
        {"padding ends the data", {{"HDL", "B64:UA==UElO"}}, true, "P"},
        {"leftover bits are dropped", {{"HDL", "B64:UEl"}}, true, "PI"},
        {"standard alphabet", {{"HDL", "B64:+/8="}}, true, "\xfb\xff"},
        {"url-safe alphabet", {{"HDL", "B64:-_8"}}, true, "\xfb\xff"},
        {"marker alone", {{"HDL", "B64:"}}, true, ""},
        {"marker case as written", {{"HDL", "b64:UElO"}}, false, bad},
        {"line break in hex", {{"HDL", "5049\n4E"}}, false, bad},
        {"odd hex length", {{"HDL", "504"}}, false, bad},
        {"bad hex digit", {{"HDL", "5G"}}, false, bad},
        {"blank in base64", {{"HDL", "B64:UE lO"}}, false, bad},
        {"CR LF in base64", {{"HDL", "B64:UElO\r\n"}}, false, bad},
        {"neither property", {}, false, "the part has no HDL or HDLFILE property"},
        {"both empty", {{"HDL", ""}, {"HDLFILE", ""}}, false, "the part has no HDL or HDLFILE property"},
        {"no such file", {{"HDLFILE", "no_such_script.velmo"}}, false, "cannot open HDLFILE no_such_script.velmo"},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePart part;
        part.properties = c.properties;
        // The text starts non-empty so that the marker-alone case proves something: an empty
        // script must be written over it, not just left there.
        std::string text = "untouched", error;
        const bool ok = readScriptSource(part, text, error);
        EXPECT_EQ(ok, c.ok);
        // On failure only the error is compared; these cases promise nothing about the text.
        EXPECT_EQ(ok ? text : error, c.result);
    }
}

// Runs the body with the current directory set to a fresh empty directory.
class InOtherDirectory : public ::testing::Test {
protected:
    // The old directory is saved before the change, because TearDown has to return to it. The test
    // name in the path keeps the tests of this fixture out of each other's files.
    void SetUp() override {
        previous_ = fs::current_path();
        here_ = fs::temp_directory_path() / ("velmo_source_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(here_);
        fs::current_path(here_);
    }
    void TearDown() override {
        // Leave the directory before deleting it: some platforms refuse to remove the current
        // directory, and the next test needs a valid one.
        fs::current_path(previous_);
        fs::remove_all(here_);
    }
    // Binary mode keeps CR LF and LF as given on every platform. The temporary stream is closed at
    // the end of the statement, so the file is complete before the caller reads it. Relative paths
    // land in here_.
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    fs::path previous_, here_;
};

TEST_F(InOtherDirectory, HdlFileIsReadAsStoredFromTheCurrentDirectory) {
    // The s suffix takes the length from the literal; built from a plain char pointer, the string
    // would end at the \0 and the bytes behind it would go untested.
    const std::string bytes = "PIN A\r\nA = 1\n\0\xff tail"s;
    write("part.velmo", bytes);
    FakePart part;
    // An empty HDL counts as absent and does not hide HDLFILE.
    part.properties = {{"HDL", ""}, {"HDLFILE", "part.velmo"}};
    std::string text, error;
    ASSERT_TRUE(readScriptSource(part, text, error)) << error;
    EXPECT_EQ(text, bytes);

    // Unlike an empty property, an empty file is a valid source and yields an empty script. The
    // text still holds the previous file here, so the check also shows that it is replaced.
    write("empty.velmo", "");
    part.properties["HDLFILE"] = "empty.velmo";
    ASSERT_TRUE(readScriptSource(part, text, error));
    EXPECT_EQ(text, "");
}

// A name that leads to an endless stream, or a file too big to be a
// script, is refused instead of filling the memory.
TEST_F(InOtherDirectory, AnEndlessOrHugeHdlFileIsRefused) {
    FakePart part;
    // This device never reports an end of file, so the reader has to stop by counting what it has
    // read.
    part.properties = {{"HDLFILE", "/dev/zero"}};
    std::string text, error;
    EXPECT_FALSE(readScriptSource(part, text, error));
    EXPECT_EQ(error, "HDLFILE /dev/zero is larger than 16 MiB");

    // The limit is inclusive: exactly kMaxScriptFileBytes is accepted, and one byte more is
    // refused.
    write("big.velmo", std::string(kMaxScriptFileBytes, ' '));
    part.properties["HDLFILE"] = "big.velmo";
    EXPECT_TRUE(readScriptSource(part, text, error)) << error;
    write("big.velmo", std::string(kMaxScriptFileBytes + 1, ' '));
    EXPECT_FALSE(readScriptSource(part, text, error));
    EXPECT_EQ(error, "HDLFILE big.velmo is larger than 16 MiB");
}

TEST_F(InOtherDirectory, HdlFileBesideTheLibraryIsFoundSecond) {
    const std::string directory = moduleDirectory();
    ASSERT_FALSE(directory.empty());
    // The lookup path is built by plain concatenation, here and below, so the directory must end
    // in a separator.
    ASSERT_TRUE(directory.back() == '/' || directory.back() == '\\');
    const std::string name = "velmo_beside_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The file exists only beside the library. The current directory is the fixture's own and
    // lacks this name, so the first lookup misses and the second is the one tested.
    write(directory + name, "PIN BESIDE\n");
    FakePart part;
    part.properties = {{"HDLFILE", name}};
    std::string text, error;
    const bool ok = readScriptSource(part, text, error);
    // Removed before the assertion, because a failed ASSERT_TRUE returns at once and TearDown
    // deletes only here_.
    fs::remove(directory + name);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(text, "PIN BESIDE\n");
}

// Writes the NAME=VALUE text that parsePropertyLines reads back, with the line end after the last
// line too.
std::string propertyFile(const std::vector<PropertyLine>& lines, const char* lineEnd) {
    std::string out;
    for (const PropertyLine& line : lines) out += line.name + "=" + line.value + lineEnd;
    return out;
}

TEST(ScriptEncoding, AnyBytesSurviveEncodeAndDecode) {
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::vector<std::string> scripts = {"PIN A\r\nA = 1\r\n", "\r\n\r\n", "x", std::string(1, '\0'), "=\n=\r\n"};
    // Lengths 1 to 5 cover all three remainders modulo 3, and with them each way a Base64 group
    // can end.
    for (size_t length : {1, 2, 3, 4, 5, 63, 64, 65, 1000, 4099}) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
        scripts.push_back(bytes);
    }
    for (const std::string& script : scripts) {
        for (HdlEncoding encoding : {HdlEncoding::Base64, HdlEncoding::Hex}) {
            // Short limits cut inside hex bytes, Base64 groups and the marker; with 1, HDL holds
            // just "B".
            for (size_t maxLength : {1, 3, 7, 200}) {
                SCOPED_TRACE(::testing::Message() << "length " << script.size() << " max " << maxLength
                                                << (encoding == HdlEncoding::Hex ? " hex" : " base64"));
                std::vector<PropertyLine> encoded;
                std::string error;
                // Hex needs two characters a byte, so a refusal is justified only when twice the
                // size exceeds 1000 properties of maxLength. For 4099 bytes at length 7, that is
                // 8198 digits against 7000.
                if (!encodeScriptProperties(script, encoding, maxLength, encoded, error)) {
                    // Only the 1000-property ceiling may refuse these.
                    EXPECT_GT(script.size() * 2, 1000 * maxLength) << error;
                    continue;
                }
                for (size_t i = 0; i < encoded.size(); ++i) {
                    EXPECT_EQ(encoded[i].name, i == 0 ? "HDL" : "HDL" + std::to_string(i));
                    EXPECT_LE(encoded[i].value.size(), maxLength);
                    // An empty value would end the chain on reading and lose the rest of the
                    // script.
                    EXPECT_FALSE(encoded[i].value.empty());
                }
                // With CR LF the parser has to strip the CR, since the decoder rejects it as bad
                // data.
                for (const char* lineEnd : {"\n", "\r\n"}) {
                    std::vector<PropertyLine> parsed;
                    ASSERT_TRUE(parsePropertyLines(propertyFile(encoded, lineEnd), parsed, error)) << error;
                    FakePart part;
                    for (const PropertyLine& line : parsed) part.properties[line.name] = line.value;
                    std::string text;
                    ASSERT_TRUE(readScriptSource(part, text, error)) << error;
                    EXPECT_EQ(text, script);
                }
            }
        }
    }
}

TEST(ScriptEncoding, RefusesWhatTheModelCouldNotRead) {
    std::vector<PropertyLine> encoded;
    std::string error;
    // Its hex form would be an empty HDL, which reads as no property at all. In Base64 the marker
    // alone remains, so HDL is not empty.
    EXPECT_FALSE(encodeScriptProperties("", HdlEncoding::Hex, 200, encoded, error));
    EXPECT_EQ(error, "an empty script has no hex form; use Base64");
    ASSERT_TRUE(encodeScriptProperties("", HdlEncoding::Base64, 200, encoded, error));
    EXPECT_EQ(propertyFile(encoded, "\n"), "HDL=B64:\n");

    const std::string script(1001, 'x');   // 2002 hex digits
    EXPECT_TRUE(encodeScriptProperties(script, HdlEncoding::Hex, 3, encoded, error));
    // 2002 digits at three each fill 667 properties and leave one digit for another. The first is
    // plain HDL, so the 668th is HDL667.
    EXPECT_EQ(encoded.size(), 668u);
    EXPECT_EQ(encoded.back().name, "HDL667");
    // At two digits each it takes 1001 properties, one more than the 1000 names from HDL to
    // HDL999.
    EXPECT_FALSE(encodeScriptProperties(script, HdlEncoding::Hex, 2, encoded, error));
    EXPECT_EQ(error, "the script needs 1001 properties of 2 characters, but only HDL to HDL999 are read; "
                     "allow longer properties");
    EXPECT_FALSE(encodeScriptProperties("x", HdlEncoding::Hex, 0, encoded, error));
}

TEST(PropertyLines, SkipBlankLinesAndNameTheFirstBadOne) {
    std::vector<PropertyLine> lines;
    std::string error;
    // Only the first = separates name from value, so B64:a=b stays whole. HDL1 with nothing after
    // the = is a valid line with an empty value, not a blank one.
    ASSERT_TRUE(parsePropertyLines("HDL=B64:a=b\r\n\nHDL1=\n", lines, error));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "HDL");
    EXPECT_EQ(lines[0].value, "B64:a=b");
    EXPECT_EQ(lines[1].value, "");
    EXPECT_FALSE(parsePropertyLines("HDL=00\nstray\n", lines, error));
    EXPECT_EQ(error, "line 2 is not NAME=VALUE");
}

}  // namespace
}  // namespace velmo::testing
