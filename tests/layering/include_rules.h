// Which folders each folder's sources may include, and the includes of a
// source tree that break it. Every include of every file is resolved as
// the compiler would (beside the including file first, then from the top
// of the tree and from include/), so a relative path or a header that only
// higher layers happen to compile is judged like any other include.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo::layering {

// An include a folder may not make.
struct Violation {
    std::string file;       // relative to the tree, e.g. "program/value.cpp"
    int line = 0;
    std::string written;    // as written between the quotes or brackets
    std::string resolved;   // the file it reaches, relative to the tree
    std::string reason;

    std::string text() const;
};

// An include that breaks the layers today, kept until it is removed.
struct KnownDebt {
    const char* file;
    const char* resolved;
};

extern const std::vector<KnownDebt> kKnownDebts;

// The includes of every file under the layered folders of `root` that
// their folder may not make, known debts among them.
std::vector<Violation> findViolations(const std::filesystem::path& root);

bool isKnownDebt(const Violation& v);

}  // namespace velmo::layering
