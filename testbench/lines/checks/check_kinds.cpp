/*
 * Builds an array of pointers from the VELMO_CHECK_KINDS list and answers from it both the lookup
 * of a word and the list of words for messages, each leaving out kinds with a null reader.
 */
#include "testbench/lines/checks/check_kinds.h"

#include <cctype>

namespace velmo::testbench {

namespace {

#define VELMO_CHECK_KIND_ENTRY(unit) &unit,
const CheckKind* const kCheckKinds[] = {VELMO_CHECK_KINDS(VELMO_CHECK_KIND_ENTRY)};
#undef VELMO_CHECK_KIND_ENTRY

}  // namespace

std::span<const CheckKind* const> checkKinds() { return kCheckKinds; }

const CheckKind* checkKindOf(std::string_view word) {
    for (const CheckKind* kind : kCheckKinds)
        if (kind->read != nullptr && kind->word == word) return kind;
    return nullptr;
}

std::string checkKindWords() {
    std::vector<std::string_view> words;
    for (const CheckKind* kind : kCheckKinds)
        if (kind->read != nullptr) words.push_back(kind->word);
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        // For three words this gives "AT, LOG or HOLD".
        out += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
        for (char c : words[i]) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace velmo::testbench
