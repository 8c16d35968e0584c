#include "testbench/file/text_file.h"

#include <cerrno>
#include <cstring>

namespace velmo::testbench {

bool readTextStream(std::FILE* f, std::string& text, std::string& error) {
    text.clear();
    char buffer[65536];
    size_t n;
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (text.size() + n > kMaxTextFileBytes) {
            text.clear();
            error = "larger than 16 MiB";
            return false;
        }
        text.append(buffer, n);
    }
    // fopen opens a folder on Linux; reading it fails with EISDIR.
    if (std::ferror(f) != 0) {
        error = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    return true;
}

bool readTextFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // A file's size, where it has one, lets the text grow once instead of
    // doubling and copying as it is read (a pipe has none).
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && static_cast<unsigned long>(size) <= kMaxTextFileBytes) text.reserve(static_cast<size_t>(size));
        std::rewind(f);
    }
    const bool read = readTextStream(f, text, error);
    std::fclose(f);
    return read;
}

}  // namespace velmo::testbench
