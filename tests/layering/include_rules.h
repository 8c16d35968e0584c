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

// The includes of every file under the layered folders of `root` that
// their folder may not make.
std::vector<Violation> findViolations(const std::filesystem::path& root);

}  // namespace velmo::layering
