/*
 * Reads a whole file into memory in binary mode, up to a fixed size, and reports a failure as text
 * without the path.
 */
#include "testbench/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmo::testbench {

bool readTextFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t n;
    // Cleared so that a failed read cannot report an older error.
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before appending, so `text` never exceeds the limit; a file of exactly that size
        // passes.
        if (text.size() + n > kMaxTextFileBytes) {
            std::fclose(f);
            text.clear();
            error = "larger than 16 MiB";
            return false;
        }
        text.append(buffer, n);
    }
    // fopen opens a folder on Linux; reading it fails with EISDIR.
    const bool failed = std::ferror(f) != 0;
    // Saved first, because fclose may change errno.
    const int why = errno;
    std::fclose(f);
    if (failed) {
        error = why != 0 ? std::strerror(why) : "read error";
        return false;
    }
    return true;
}

}  // namespace velmo::testbench
