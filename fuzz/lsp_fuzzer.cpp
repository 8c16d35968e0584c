// The language server's input as a broken or hostile editor might send it:
// the input is the byte stream on the server's standard input, handed over
// in pieces whose size the first byte chooses (so that headers and bodies
// are cut at every place), with the batches the pieces make. Whatever the
// bytes, the server answers or drops each message and never crashes, leaks
// or hangs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lsp/message_stream.h"
#include "lsp/server.h"

namespace {

class Pieces final : public velmo::lsp::ByteSource {
public:
    Pieces(const uint8_t* data, size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size), piece_(size ? 1 + data[0] % 97 : 1) {}
    size_t read(char* into, size_t size) override {
        const size_t n = std::min({size, piece_, size_ - at_});
        std::copy(data_ + at_, data_ + at_ + n, into);
        at_ += n;
        return n;
    }
    // Every other piece ends a batch.
    bool ready() override { return at_ < size_ && (++reads_ % 2 == 0); }

private:
    const char* data_;
    size_t size_;
    size_t piece_;
    size_t at_ = 0;
    size_t reads_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Pieces input(data, size);
    size_t written = 0;
    velmo::lsp::serve(input, [&written](const std::string& body) { written += body.size(); });
    return 0;
}
