// The table of line kinds: one kind a word, each found by the way a bench
// writes it, and each that places itself saying when.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "testbench/file/line_kinds.h"

namespace {

using namespace velmo::testbench;

TEST(LineKinds, EveryKindIsOneWordFoundAsWritten) {
    std::set<std::string> words;
    for (const LineKind* kind : lineKinds()) {
        const std::string word(kind->word);
        SCOPED_TRACE(word);
        EXPECT_TRUE(words.insert(word).second) << "two kinds of one word";
        EXPECT_FALSE(kind->written.empty());
        EXPECT_FALSE(kind->text.empty());
        // A kind that places itself has its stage, and only then.
        EXPECT_EQ(kind->place != nullptr, kind->stage != PlaceStage::None);
        // Only what the file stage takes itself has no reader.
        EXPECT_EQ(kind->read == nullptr, word == ".param" || word == ".end");
        std::string shouted = word;
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(lineKindOf(kind->isElement() ? shouted + "12" : shouted), kind);
    }
    EXPECT_EQ(lineKindOf(".clocks"), nullptr);
    EXPECT_EQ(lineKindOf("Q1"), nullptr);
    EXPECT_EQ(lineKindOf(""), nullptr);
}

}  // namespace
