// The table of line kinds: one kind a word, each found by the way a bench
// writes it, and each that places itself saying when.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "testbench/file/line_kinds.h"
#include "testbench/lines/checks/check_kinds.h"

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
        const bool fileStage = word == ".param" || word == ".end" || word == ".include" || word == ".inc" || word == ".lib";
        EXPECT_EQ(kind->read == nullptr, fileStage);
        std::string shouted = word;
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(lineKindOf(kind->isElement() ? shouted + "12" : shouted), kind);
    }
    EXPECT_EQ(lineKindOf(".clocks"), nullptr);
    EXPECT_EQ(lineKindOf("Q1"), nullptr);
    EXPECT_EQ(lineKindOf(""), nullptr);
}

// The line kinds of element letters are made from the analogue table:
// each of its rows is the kind of its letter, with the row's reference.
TEST(LineKinds, EachAnalogueElementIsTheKindOfItsLetter) {
    for (const velmo::analogue::ElementKind* element : velmo::analogue::elementKinds()) {
        const std::string word(element->word);
        SCOPED_TRACE(word);
        const LineKind* kind = lineKindOf(word + "1");
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->word, element->word);
        EXPECT_EQ(kind->written, element->written);
        EXPECT_EQ(kind->text, element->text);
        EXPECT_EQ(kind->nets, element->nets);
        EXPECT_EQ(kind->stage, PlaceStage::AnalogueElements);
    }
}

// Each kind of .check is written as ".check WORD ...", places itself, and
// is found by its word; a form without a reader of its own (.check at
// TIME V(out) ...) shares its word with one that hands it over.
TEST(CheckKinds, EveryKindIsFoundByItsWordAndPlacesItself) {
    std::set<std::string> read;
    for (const CheckKind* kind : checkKinds()) {
        const std::string word(kind->word);
        SCOPED_TRACE(word);
        EXPECT_EQ(std::string(kind->written).rfind(".check " + word + " ", 0), 0u) << kind->written;
        EXPECT_FALSE(kind->text.empty());
        EXPECT_NE(kind->place, nullptr);
        if (kind->read == nullptr) continue;
        EXPECT_TRUE(read.insert(word).second) << "two readers of one word";
        EXPECT_EQ(checkKindOf(word), kind);
    }
    for (const CheckKind* kind : checkKinds()) EXPECT_TRUE(read.contains(std::string(kind->word))) << kind->word;
    EXPECT_EQ(checkKindOf("stable"), nullptr);
    EXPECT_TRUE(checkKindWords().starts_with("AT, DEFINED, ")) << checkKindWords();
    EXPECT_TRUE(checkKindWords().ends_with(", SETUP or HOLD")) << checkKindWords();
}

}  // namespace
