#include "lsp/message_stream.h"

#include <algorithm>
#include <cctype>

namespace velmo::lsp {

namespace {

// The value of the "Content-Length: N" header in a header line; npos for
// another header or a value that is no plain decimal number. The header is
// looked for anywhere in the line, so that the stream finds its frames
// again after stray bytes.
size_t contentLength(const std::string& line) {
    static const std::string kName = "content-length:";
    std::string lowered = line;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t name = lowered.rfind(kName);
    if (name == std::string::npos) return std::string::npos;
    size_t i = name + kName.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return std::string::npos;
    size_t value = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == ' ' || line[i] == '\t') break;
        if (line[i] < '0' || line[i] > '9') return std::string::npos;
        value = value * 10 + static_cast<size_t>(line[i] - '0');
        // Kept from overflowing; anything this large is refused anyway.
        if (value > MessageReader::kMaxBody * 2) value = MessageReader::kMaxBody * 2;
    }
    return value;
}

}  // namespace

bool MessageReader::fill() {
    // What is consumed goes, so that the buffer holds one message at most
    // plus what came with it.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[65536];
    const size_t n = source_.read(chunk, sizeof chunk);
    if (n == 0) return false;
    buffer_.append(chunk, n);
    return true;
}

bool MessageReader::readLine(std::string& line) {
    for (;;) {
        const size_t lf = buffer_.find('\n', start_);
        if (lf != std::string::npos) {
            line.assign(buffer_, start_, lf - start_);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            start_ = lf + 1;
            return true;
        }
        // A header line longer than any real header is noise: drop it.
        if (buffer_.size() - start_ > 4096) start_ = buffer_.size();
        if (!fill()) return false;
    }
}

Frame MessageReader::next(std::string& body) {
    size_t length = std::string::npos;
    bool sawHeader = false;
    std::string line;
    for (;;) {
        if (!readLine(line)) return Frame::End;
        if (line.empty()) {
            if (!sawHeader) continue;  // blank lines between messages
            break;
        }
        sawHeader = true;
        if (const size_t value = contentLength(line); value != std::string::npos) length = value;
    }
    if (length == std::string::npos) return Frame::Malformed;
    if (length > kMaxBody) {
        // Read past the body without keeping it.
        size_t left = length;
        for (;;) {
            const size_t here = std::min(left, buffer_.size() - start_);
            start_ += here;
            left -= here;
            if (left == 0 || !fill()) break;
        }
        return Frame::Malformed;
    }
    while (buffer_.size() - start_ < length)
        if (!fill()) return Frame::End;
    body.assign(buffer_, start_, length);
    start_ += length;
    return Frame::Message;
}

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace velmo::lsp
