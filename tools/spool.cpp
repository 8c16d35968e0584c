/*
 * Writes to the stream go straight through its buffer into a temporary C file, which eachLine
 * reads back line by line. Both use one file pointer: while it is null, writes fail and reading
 * yields nothing.
 */
#include "tools/spool.h"

#if defined(_WIN32)
#include <atomic>
#include <filesystem>

#include <windows.h>
#endif

namespace velmo::tool {

namespace {

std::FILE* temporaryFile() {
#if defined(_WIN32)
    // The C library's tmpfile() writes to the root of the drive, which a
    // user may not write to: the user's temporary folder instead, deleted
    // on close ("D").
    static std::atomic<unsigned> made{0};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return nullptr;
    // The process id keeps running programs apart, the atomic counter the threads of one.
    const std::wstring name = L"velmo-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(made++) +
                              L".tmp";
    return _wfopen((folder / name).c_str(), L"w+bD");
#else
    return std::tmpfile();
#endif
}

}  // namespace

Spool::Spool() : file_(temporaryFile()) {}

Spool::~Spool() { close(); }

void Spool::close() {
    if (file_ != nullptr) std::fclose(file_);
    // Null lets the destructor close again harmlessly.
    file_ = nullptr;
}

Spool::Buffer::int_type Spool::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (file_ == nullptr || std::fputc(c, file_) == EOF) return traits_type::eof();
    return c;
}

std::streamsize Spool::Buffer::xsputn(const char* s, std::streamsize n) {
    if (file_ == nullptr) return 0;
    // A short count, as on a full disk, sets the stream's badbit.
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), file_));
}

void Spool::eachLine(const std::function<void(const std::string&)>& line) {
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
        // From a chunk "ab\ncd", line gets "ab\n", and "cd" waits in text for the next chunk.
        for (size_t i = 0, start = 0; i < n; ++i) {
            if (chunk[i] != '\n') {
                if (i + 1 == n) text.append(chunk + start, n - start);
                continue;
            }
            text.append(chunk + start, i + 1 - start);
            line(text);
            text.clear();
            start = i + 1;
        }
    }
    if (!text.empty()) line(text);
    // C wants a positioning call between reading and writing; later output then appends.
    std::fseek(file_, 0, SEEK_END);
}

}  // namespace velmo::tool
