/*
 * Answers name lookups through an open-addressed table with linear probing, kept in front of the
 * map. A miss copies the key's text to the end of one shared string and stores the map's answer,
 * -1 included. An entry from another version keeps its slot and only refreshes its answer.
 */
#include "frontend/name_cache.h"

namespace velmo {

namespace {

size_t hashOf(std::string_view s) {
    size_t h = s.size();
    for (const char c : s) h = h * 31 + static_cast<unsigned char>(c);
    return h ^ (h >> 15);
}

}  // namespace

int32_t NameCache::find(const std::unordered_map<std::string, int32_t>& names, std::string_view name,
                        uint64_t version) {
    const auto lookUp = [&] {
        const auto it = names.find(std::string(name));
        return it == names.end() ? -1 : it->second;
    };
    if (name.empty()) return lookUp();
    // Keeps the table at most half full, so the probe below must meet an empty slot: with 64 keys
    // in 128 slots, 2 * 65 > 128 doubles it.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t s = hashOf(name) & mask;; s = (s + 1) & mask) {
        Entry& e = slots_[s];
        if (e.keyLength == 0) {
            e = {keys_.size(), name.size(), version, lookUp()};
            keys_.append(name);
            ++used_;
            return e.index;
        }
        if (e.keyLength != name.size()) continue;
        // Compared in line: names are short, and a call to memcmp costs
        // more than the loop.
        const char* const key = keys_.data() + e.keyStart;
        size_t i = 0;
        while (i < name.size() && key[i] == name[i]) ++i;
        if (i != name.size()) continue;
        if (e.version != version) {
            e.index = lookUp();
            e.version = version;
        }
        return e.index;
    }
}

void NameCache::grow() {
    std::vector<Entry> old(slots_.size() < 64 ? 128 : 2 * slots_.size());
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    const std::string_view keys(keys_);
    for (const Entry& e : old) {
        if (e.keyLength == 0) continue;
        // Slots follow from the mask, so keys are placed afresh; their text stays where it is.
        size_t s = hashOf(keys.substr(e.keyStart, e.keyLength)) & mask;
        while (slots_[s].keyLength != 0) s = (s + 1) & mask;
        slots_[s] = e;
    }
}

}  // namespace velmo
