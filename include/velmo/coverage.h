// Script coverage: how often each line of a part's script ran, and each
// handler was entered.
//
// The library counts only when the environment variable named below names
// a file when it is loaded; each part's counts are added up, per script,
// when the part is deleted, and the library appends them to that file when
// it is unloaded (or its process ends). Slots and exports stay as they
// are, and a library loaded without the variable counts nothing.
//
// The file is text, one record per script and library load:
//   script HASH            scriptHash() of the script's bytes, 16 hex digits
//   line N HITS            a line with statements: how often it ran
//   handler N HITS HEAD    a handler whose head is on line N: times entered
//   end
// Records of one script add up; `velmo test --coverage` reads them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr const char* kCoverageFileVariable = "VELMO_COVERAGE_FILE";

struct LineHits {
    int32_t line = 0;     // 1-based
    uint64_t hits = 0;    // the most any statement on the line ran
};

struct HandlerHits {
    int32_t line = 0;     // the line of its head
    uint64_t entries = 0; // times its body was entered
    std::string head;     // the head as written, "ON EVENT EI_INPUT"
};

struct ScriptCoverage {
    std::vector<LineHits> lines;        // ascending by line
    std::vector<HandlerHits> handlers;  // ascending by line
};

// FNV-1a, 64 bits: names a script by its bytes in the coverage file.
inline uint64_t scriptHash(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace velmo
