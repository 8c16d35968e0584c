// The tokens the parser reads. A compile for the library lexes its script a
// few lines at a time, as the parser's cursor reaches them, and keeps only
// the tokens near the cursor: a script of 50,000 lines has 366,000 tokens
// of 48 bytes, 17 MB that were written once, read once and freed. A compile
// for an analysis lexes the whole script first and keeps every token, for
// the outline to take.
#pragma once

#include <cstddef>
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
    // `source` a few lines at a time, as tokens are asked for. A lexical
    // error ends the tokens where it is (EndOfLine, End follow); `finish`
    // reports it.
    void readLines(const std::string& source);

    // Token `index` (counted from the script's first); past the last, the
    // last (End). The tokens more than kKept before the furthest one asked
    // for may go: a token's reference stays good until then.
    const Token& at(size_t index) {
        if (index - lastStart_ < lastCount_) [[likely]] return lastTokens_[index - lastStart_];
        return find(index);
    }
    // Reads the rest of a script read by lines; false on its first lexical
    // error, with it in `error`.
    bool finish(Diagnostic& error);

    // The whole token list of readWhole, and the words' text.
    TokenList& whole() { return list_; }
    const char* text() const { return list_.text.get(); }
    // The lines that hold a token, of a script read whole; else about as
    // many as the script has at most.
    size_t statementLines() const { return lines_; }

    static constexpr size_t kKept = 1024;

private:
    static constexpr size_t kBatch = 256;   // tokens lexed at a time, in whole lines

    // Tokens lexed together, from the script's token `start`. Once read
    // the batch never changes, so its tokens stay where they are.
    struct Batch {
        size_t start = 0;
        std::vector<Token> tokens;
    };

    const Token& find(size_t index);
    bool readBatch();

    TokenList list_;                         // the whole list, or the batch being lexed
    std::optional<Lexer> lexer_;             // reading by lines, until End or an error
    std::optional<Diagnostic> failure_;      // the lexical error that ended the reading
    std::vector<Batch> batches_;             // read by lines: the batches kept, oldest first
    std::vector<std::vector<Token>> spare_;  // batches gone, their memory kept for the next
    size_t end_ = 0;                         // tokens read so far
    // The newest tokens, where most asks land: batches_.back() or the whole list.
    const Token* lastTokens_ = nullptr;
    size_t lastStart_ = 0;
    size_t lastCount_ = 0;
    size_t lines_ = 0;
};

}  // namespace velmo
