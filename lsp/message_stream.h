// The base protocol's framing: each message a header block
// ("Content-Length: N", blank line) and N bytes of JSON. The reader takes
// any byte stream apart into message bodies without trusting it: a header
// without a length, a length beyond the limit or a stream that ends early
// costs that message, never the server.
#pragma once

#include <cstddef>
#include <string>

namespace velmo::lsp {

// Where the bytes come from: a pipe, a file or a string in a test.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `into`; 0 at the end of the stream.
    virtual size_t read(char* into, size_t size) = 0;
    // Whether a read would return at once (bytes waiting, or the end).
    virtual bool ready() = 0;
};

// What the reader found next.
enum class Frame {
    Message,    // a body, in `body`
    Malformed,  // a header block without a usable length, or a body too long; skipped
    End,        // the stream ended
};

class MessageReader {
public:
    // A body larger than this is read past and dropped: an editor sends a
    // whole document in one message, and 64 MiB is far beyond any script.
    static constexpr size_t kMaxBody = size_t{64} << 20;

    explicit MessageReader(ByteSource& source) : source_(source) {}
    Frame next(std::string& body);
    // Whether a whole message may be waiting without blocking.
    bool ready() { return start_ < buffer_.size() || source_.ready(); }

private:
    bool fill();                     // more bytes into buffer_; false at the end
    bool readLine(std::string& line);  // one header line, without its CR LF

    ByteSource& source_;
    std::string buffer_;
    size_t start_ = 0;  // first byte not consumed yet
};

// A whole framed message for `body`.
std::string framed(const std::string& body);

}  // namespace velmo::lsp
