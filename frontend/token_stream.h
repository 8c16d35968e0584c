// The tokens the parser reads. A compile for the library lexes its script a
// line at a time, as the parser's cursor reaches it, and keeps only the
// tokens near the cursor: a script of 50,000 lines has 360,000 tokens of 48
// bytes, 17 MB that were written once, read once and freed. A compile for
// an analysis lexes the whole script first and keeps every token, for the
// outline to take.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/lexer.h"
#include "frontend/token.h"
#include "velmo/diagnostic.h"

namespace velmo {

class TokenStream {
public:
    // Every token of `source` at once; false on a lexical error, with it
    // in `error` and nothing to read.
    bool readWhole(const std::string& source, Diagnostic& error);
    // `source` a line at a time, as tokens are asked for. A lexical error
    // ends the tokens where it is (EndOfLine, End follow); `finish` reports it.
    void readLines(const std::string& source);

    // Token `index` (counted from the script's first); past the last, the
    // last (End). Only the tokens from kKept before the furthest one asked
    // for are kept: a token's reference stays good until the reading has
    // gone that far beyond it.
    const Token& at(size_t index) {
        if (index >= end_) [[unlikely]] index = fill(index);
        const size_t i = index - base_;
        return chunks_[i >> kChunkBits][i & (kChunk - 1)];
    }
    // Reads the rest of a script read by lines; false on its first lexical
    // error, with it in `error`.
    bool finish(Diagnostic& error);

    // The whole token list of readWhole, and the words' text.
    TokenList& whole() { return list_; }
    const char* text() const { return list_.text.get(); }
    // The lines that hold a token, of a script read whole; else the lines.
    size_t statementLines() const { return lines_; }

    static constexpr size_t kKept = 1024;

private:
    static constexpr size_t kChunkBits = 10;
    static constexpr size_t kChunk = size_t{1} << kChunkBits;
    static_assert(kChunk >= kKept);

    size_t fill(size_t index);
    void append(const Token& token);

    TokenList list_;                         // the whole list, or the line being read
    std::optional<Lexer> lexer_;             // reading by lines, until End or an error
    std::optional<Diagnostic> failure_;      // the lexical error that ended the reading
    // Tokens base_ .. end_ in chunks of kChunk, chunks_[0] from base_; a
    // script read whole is one list cut into chunks that it owns.
    std::vector<Token*> chunks_;
    std::vector<std::unique_ptr<Token[]>> owned_;   // chunks read by lines, spare ones too
    std::vector<Token*> spare_;
    size_t base_ = 0;
    size_t end_ = 0;
    size_t lines_ = 0;
};

}  // namespace velmo
