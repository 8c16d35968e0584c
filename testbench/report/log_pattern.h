// A .check log match pattern: `*` stands for any run of characters, `?`
// for any one. The pattern is split at its stars into pieces; a line
// matches when the first piece starts it, the last ends it, and the others
// follow each other in between, each taken at its leftmost place. That
// never goes back, so a line costs one pass per piece over the part of it
// the piece is sought in: a piece without `?` is found in time linear in
// the line, one with `?` in the line's length times a word operation per
// 64 characters of the piece.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::testbench {

class LogPattern {
public:
    explicit LogPattern(std::string_view pattern);
    bool matches(std::string_view text) const;

private:
    struct Piece {
        std::string text;
        bool wild = false;                // holds a ?
        std::vector<size_t> fallback;     // without ?: the longest border of each prefix
        std::vector<uint64_t> masks;      // with ?: the positions each byte may fill, by slot
        uint8_t slot[256] = {};           // the mask of each byte; 0 for bytes the piece lacks
        size_t words = 0;

        explicit Piece(std::string_view piece);
        bool at(std::string_view text, size_t start) const;
        size_t find(std::string_view text, size_t from) const;   // npos when absent
    };

    std::vector<Piece> pieces_;
    bool starred_ = false;
};

}  // namespace velmo::testbench
