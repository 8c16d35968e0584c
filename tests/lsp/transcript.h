// Runs the server on a transcript: batches of messages, each batch arriving
// at once (as an editor's burst of edits does), and returns every message
// body the server wrote, in order.
#pragma once

#include <string>
#include <vector>

#include "lsp/message_stream.h"
#include "lsp/server.h"

namespace velmo::lsp::testing {

// The bytes of each batch in turn; the next batch arrives once the server
// has read the one before.
class BatchSource : public ByteSource {
public:
    explicit BatchSource(std::vector<std::string> batches) : batches_(std::move(batches)) {}
    size_t read(char* into, size_t size) override {
        while (batch_ < batches_.size() && at_ == batches_[batch_].size()) {
            ++batch_;
            at_ = 0;
        }
        if (batch_ == batches_.size()) return 0;
        const size_t n = std::min(size, batches_[batch_].size() - at_);
        batches_[batch_].copy(into, n, at_);
        at_ += n;
        return n;
    }
    bool ready() override { return batch_ < batches_.size() && at_ < batches_[batch_].size(); }

private:
    std::vector<std::string> batches_;
    size_t batch_ = 0;
    size_t at_ = 0;
};

struct Run {
    std::vector<std::string> messages;
    int exitCode = 0;
};

// Each batch is a list of message bodies, framed here.
inline Run run(const std::vector<std::vector<std::string>>& batches) {
    std::vector<std::string> bytes;
    for (const auto& batch : batches) {
        std::string joined;
        for (const std::string& body : batch) joined += framed(body);
        bytes.push_back(std::move(joined));
    }
    BatchSource source(std::move(bytes));
    Run result;
    result.exitCode = serve(source, [&](const std::string& body) { result.messages.push_back(body); });
    return result;
}

// Raw bytes, framed or not, as one batch.
inline Run runBytes(const std::string& bytes) {
    BatchSource source({bytes});
    Run result;
    result.exitCode = serve(source, [&](const std::string& body) { result.messages.push_back(body); });
    return result;
}

}  // namespace velmo::lsp::testing
