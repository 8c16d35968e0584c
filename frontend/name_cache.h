// Program::names as the parser reads it. Every use of a name looks it up, so
// lookups go through an open-addressed table keyed by the name's text, which
// needs no std::string for the key. An entry remembers the version of the
// names it was filled in; a later version looks the name up again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmo {

class NameCache {
public:
    // The variable index `names` gives `name`, -1 when it has none;
    // `version` must change whenever `names` does.
    int32_t find(const std::unordered_map<std::string, int32_t>& names, std::string_view name, uint64_t version);

private:
    struct Entry {
        size_t keyStart = 0;
        size_t keyLength = 0;  // 0: the slot is empty (names are never empty)
        uint64_t version = 0;
        int32_t index = -1;
    };
    void grow();

    std::vector<Entry> slots_;
    std::string keys_;  // the text of every key, one after another
    size_t used_ = 0;
};

}  // namespace velmo
