// What the model library writes to its host's log about a script: the
// library's protocol with the simulator. The library builds its lines here,
// `velmo check --log` and `velmo run` show the same bytes, and a host that
// wants the message back as data (the test bench) reads it here, at that one
// boundary, and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "velmo/diagnostic.h"

namespace velmo {

// The heads of the lines. A line is the head and then the engine's own
// message text ("line N: ...", see messageText); a path that must not
// allocate prints the two with "%s%s".
inline constexpr char kLibraryTag[] = "[VELMO] ";                       // warnings and other words
inline constexpr char kScriptErrorTag[] = "[VELMO] script error, ";     // a compile that failed
inline constexpr char kRuntimeErrorTag[] = "[VELMO] runtime error, ";   // the first error of a run

inline std::string scriptErrorLine(std::string_view error) { return kScriptErrorTag + std::string(error); }
inline std::string runtimeErrorLine(std::string_view error) { return kRuntimeErrorTag + std::string(error); }
inline std::string libraryLine(std::string_view text) { return kLibraryTag + std::string(text); }

// A line the library gave its host's error slot, as data: a script error
// (CompileError), or a run error (RunError), with the script line when the
// message names one. Code "script-error", "runtime-error", or "part-error"
// for the library's other refusals (a NODE pin the part lacks, and the like).
inline Diagnostic readLibraryError(std::string_view line) {
    Diagnostic d;
    d.id = DiagnosticId::RunError;
    d.code = "part-error";
    const std::string_view tag = kLibraryTag, script = kScriptErrorTag, run = kRuntimeErrorTag;
    if (line.starts_with(script)) {
        line.remove_prefix(script.size());
        d.id = DiagnosticId::CompileError;
        d.code = "script-error";
    } else if (line.starts_with(run)) {
        line.remove_prefix(run.size());
        d.code = "runtime-error";
    } else if (line.starts_with(tag)) {
        line.remove_prefix(tag.size());
    }
    constexpr std::string_view kLine = "line ";
    if (d.code != "part-error" && line.starts_with(kLine)) {
        size_t i = kLine.size();
        int32_t number = 0;
        while (i < line.size() && i < kLine.size() + 9 && line[i] >= '0' && line[i] <= '9')
            number = number * 10 + (line[i++] - '0');
        if (i > kLine.size() && line.substr(i, 2) == ": ") {
            d.line = number;
            line.remove_prefix(i + 2);
        }
    }
    d.text = std::string(line);
    return d;
}

// The line readLibraryError read, as the library wrote it.
inline std::string libraryErrorLine(const Diagnostic& error) {
    if (error.code == "script-error") return scriptErrorLine(messageText(error));
    if (error.code == "runtime-error") return runtimeErrorLine(messageText(error));
    return libraryLine(error.text);
}

}  // namespace velmo
