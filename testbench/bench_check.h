// A bench file checked as text, for an editor: what reading it finds wrong,
// and the errors of each part's script placed at the part's X line. This
// is the bench's one door for the language server; it keeps the reader's
// own types behind it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmo/diagnostic.h"

namespace velmo::testbench {

// The text of a script file (an editor's open buffer, or the file on
// disk), nullopt when there is none to read.
using ScriptText = std::function<std::optional<std::string>(const std::string& path)>;

struct BenchPart {
    std::string name;        // as written, e.g. XU1
    int32_t line = 0;
    std::string scriptPath;  // resolved beside the bench; empty when PARAMS carry the script
};

struct BenchCheck {
    std::vector<Diagnostic> diagnostics;
    std::vector<BenchPart> parts;   // empty when the bench does not read
};

// How a kind of bench line is written and what it does, one row a kind in
// the order docs/bench.md lists them: the bench's own table of line kinds.
struct BenchLineReference {
    std::string_view word;     // lower case: "x", ".clock"
    std::string_view written;
    std::string_view text;
    std::string_view nets;     // where it names nets, as LineKind::nets
};
std::vector<BenchLineReference> benchLineReference();

// The same of each kind of .check (the word after .check: "at",
// "period"), from the bench's table of check kinds; a word may have more
// than one row (.check at of nets, and of an analogue signal).
struct BenchCheckReference {
    std::string_view word;
    std::string_view written;
    std::string_view text;
};
std::vector<BenchCheckReference> benchCheckReference();

// `path` is where the bench lives (its parts' scripts are found beside it).
BenchCheck checkBenchText(const std::string& path, const std::string& text, const ScriptText& scriptText);

}  // namespace velmo::testbench
