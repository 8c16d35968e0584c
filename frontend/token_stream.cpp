#include "frontend/token_stream.h"

#include <algorithm>
#include <utility>

namespace velmo {

bool TokenStream::readWhole(const std::string& source, Diagnostic& error) {
    if (!Lexer::tokenize(source, list_, error)) return false;
    end_ = list_.tokens.size();
    lastTokens_ = list_.tokens.data();
    lastCount_ = end_;
    lines_ = static_cast<size_t>(list_.filledLines);
    return true;
}

void TokenStream::readLines(const std::string& source) {
    lexer_.emplace(source, list_);
    list_.tokens.reserve(std::min(2 * kBatch, source.size() / 3 + 2));
    // Lines are rarely shorter than 16 bytes on average; counting them
    // would be one more pass over the script.
    lines_ = source.size() / 16 + 1;
}

const Token& TokenStream::find(size_t index) {
    while (index >= end_ && readBatch()) {}
    if (index >= end_) index = end_ - 1;
    for (size_t k = batches_.size(); k-- > 0;) {
        const Batch& batch = batches_[k];
        if (index >= batch.start) return batch.tokens[index - batch.start];
    }
    return list_.tokens[index];   // read whole
}

// Lexes the next batch, letting go of those wholly kKept behind it; false
// when there is nothing more to read.
bool TokenStream::readBatch() {
    if (!lexer_) return false;
    while (batches_.size() > 1 && batches_.front().start + batches_.front().tokens.size() + kKept <= end_) {
        spare_.push_back(std::move(batches_.front().tokens));
        spare_.back().clear();
        batches_.erase(batches_.begin());
    }
    Diagnostic error;
    if (!lexer_->readLines(kBatch, error)) {
        // The script ends for the parser where the error is; the compile
        // reports the error instead of what the parser found.
        const int32_t line = error.line;
        failure_ = std::move(error);
        lexer_.reset();
        for (const TokenKind kind : {TokenKind::EndOfLine, TokenKind::End}) {
            Token& t = list_.tokens.emplace_back();
            t.kind = kind;
            t.line = line;
        }
    } else if (lexer_->finished()) {
        lexer_.reset();
    }
    // The lexer's buffer becomes the batch; the lexer goes on in a spare one.
    Batch& batch = batches_.emplace_back();
    batch.start = end_;
    batch.tokens.swap(list_.tokens);
    if (lexer_ && !spare_.empty()) {
        list_.tokens.swap(spare_.back());
        spare_.pop_back();
    } else if (lexer_) {
        list_.tokens.reserve(2 * kBatch);
    }
    end_ += batch.tokens.size();
    lastTokens_ = batch.tokens.data();
    lastStart_ = batch.start;
    lastCount_ = batch.tokens.size();
    return true;
}

bool TokenStream::finish(Diagnostic& error) {
    while (lexer_) {
        list_.tokens.clear();
        Diagnostic failure;
        if (!lexer_->readLines(kBatch, failure)) {
            failure_ = std::move(failure);
            lexer_.reset();
        } else if (lexer_->finished()) {
            lexer_.reset();
        }
    }
    if (!failure_) return true;
    error = *failure_;
    return false;
}

}  // namespace velmo
