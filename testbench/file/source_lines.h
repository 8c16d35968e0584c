// The first stage of reading a bench: its text as logical lines, each with
// the file and line it came from. Comments go (`*` lines, `;` and ` $` to
// the end of a line), `+` lines join the line above, and the lines that
// only say where the text is are followed here, so that the reader sees
// one list of lines whatever files they came from:
//
//   .include FILE  (.inc)   the lines of FILE, found beside the file that
//                           names it
//   .lib FILE SECTION       the lines between `.lib SECTION` and `.endl`
//                           in FILE
//   .control ... .endc      an ngspice control block, skipped with a note
//   .end                    the rest of the file is not read
//
// A missing file, an include that comes back to a file on its way, or a
// section the library lacks is an error at the line that names it, with
// the chain of includes as notes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "velmo/diagnostic.h"

namespace velmo::testbench {

// One logical line and where it came from.
struct SourceLine {
    std::string file;                       // the file as the bench reaches it
    int line = 0;                           // its first physical line there
    std::string text;                       // comments removed, continuations joined
    // The .include and .lib lines that led to the file, innermost first
    // ("included from here"); empty for the bench itself.
    std::vector<DiagnosticNote> includedFrom;
    // The first line of the bench itself, which SPICE takes as the deck's
    // title: the reader decides whether it is one.
    bool firstOfDeck = false;
    // The 1-based byte column of the text's first byte in its first
    // physical line, and how much of the text that line holds, so that
    // an editor can mark a word of it.
    int column = 1;
    size_t firstLength = 0;
};

struct BenchSource {
    std::vector<SourceLine> lines;
    std::vector<Diagnostic> notes;          // what was skipped, and why
};

// Reads a file whole: false with the reason in `why`.
using SourceReader = std::function<bool(const std::string& path, std::string& text, std::string& why)>;

// Includes nest at most this deep, and all the text read is at most this
// large, so that no bench of a few lines that includes a large file many
// times exhausts the host.
constexpr int kMaxIncludeDepth = 16;
constexpr size_t kMaxSourceBytes = size_t{64} << 20;

// `text` is the bench `path`; the files it includes are read with `read`.
// False with `error` (its file, line and include chain) on a mistake.
bool readSourceLines(const std::string& path, const std::string& text, const SourceReader& read, BenchSource& out,
                     Diagnostic& error);

// A diagnostic at a source line: its file and line, and its include chain
// as notes.
Diagnostic sourceError(const SourceLine& at, const std::string& code, const std::string& text);

}  // namespace velmo::testbench
