#include "frontend/token_stream.h"

#include <algorithm>
#include <utility>

namespace velmo {

bool TokenStream::readWhole(const std::string& source, Diagnostic& error) {
    if (!Lexer::tokenize(source, list_, error)) return false;
    for (size_t first = 0; first < list_.tokens.size(); first += kChunk) chunks_.push_back(&list_.tokens[first]);
    end_ = list_.tokens.size();
    lines_ = static_cast<size_t>(list_.filledLines);
    return true;
}

void TokenStream::readLines(const std::string& source) {
    lexer_.emplace(source, list_);
    lines_ = static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
}

size_t TokenStream::fill(size_t index) {
    if (!lexer_) return std::min(index, end_ - 1);
    // The chunks that lie wholly kKept behind `index` are done with.
    while (chunks_.size() > 1 && base_ + kChunk + kKept <= index) {
        spare_.push_back(chunks_.front());
        chunks_.erase(chunks_.begin());
        base_ += kChunk;
    }
    while (end_ <= index && lexer_) {
        list_.tokens.clear();
        Diagnostic error;
        if (!lexer_->readLine(error)) {
            // The script ends for the parser where the error is; the
            // compile reports the error instead of what the parser found.
            const int32_t line = error.line;
            failure_ = std::move(error);
            lexer_.reset();
            for (const TokenKind kind : {TokenKind::EndOfLine, TokenKind::End}) {
                Token& t = list_.tokens.emplace_back();
                t.kind = kind;
                t.line = line;
            }
        }
        for (const Token& t : list_.tokens) append(t);
        if (lexer_ && lexer_->finished()) lexer_.reset();
    }
    return std::min(index, end_ - 1);
}

void TokenStream::append(const Token& token) {
    if (end_ - base_ == chunks_.size() * kChunk) {
        if (spare_.empty()) {
            owned_.push_back(std::make_unique_for_overwrite<Token[]>(kChunk));
            spare_.push_back(owned_.back().get());
        }
        chunks_.push_back(spare_.back());
        spare_.pop_back();
    }
    const size_t i = end_ - base_;
    chunks_[i >> kChunkBits][i & (kChunk - 1)] = token;
    ++end_;
}

bool TokenStream::finish(Diagnostic& error) {
    while (lexer_) {
        list_.tokens.clear();
        Diagnostic failure;
        if (!lexer_->readLine(failure)) {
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
