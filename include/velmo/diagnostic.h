// A message about a script: what the compiler or a run found, and where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

// The kinds of message, each with the severity word a compiler-style
// report gives it. DIAGNOSTIC(id, severity)
#define VELMO_DIAGNOSTICS(DIAGNOSTIC)                                                   \
    DIAGNOSTIC(CompileError, "error")     /* the first error of a compile */            \
    DIAGNOSTIC(CompileWarning, "warning") /* the script compiles, but look here */      \
    DIAGNOSTIC(OpenConstruct, "note")     /* a construct still open at a compile error */ \
    DIAGNOSTIC(RunError, "error")         /* the first error of a run */                \
    DIAGNOSTIC(Note, "note")              /* how a file was read, e.g. what was skipped */

enum class DiagnosticId : int {
#define VELMO_DIAGNOSTIC_ENUM(id, severity) id,
    VELMO_DIAGNOSTICS(VELMO_DIAGNOSTIC_ENUM)
#undef VELMO_DIAGNOSTIC_ENUM
};

struct DiagnosticNote { std::string file; int32_t line = -1; int32_t column = -1; std::string text; };

struct Diagnostic {
    int32_t line = -1;    // script line; -1 when the message is about no one line
    DiagnosticId id = DiagnosticId::CompileError;
    std::string text;     // the message itself, without the line
    std::string code{};                // stable name of the message, e.g. "unexpected-character"
    std::string file{};                // the file the line is in; empty for a script given as text
    int32_t column = -1;               // 1-based first column; -1 when unknown
    int32_t endColumn = -1;            // 1-based column after the last; -1 when unknown
    std::vector<DiagnosticNote> notes{}; // e.g. where an open construct began
};

// "error", "warning" or "note".
inline const char* severityOf(DiagnosticId id) {
    switch (id) {
#define VELMO_DIAGNOSTIC_SEVERITY(name, severity) \
    case DiagnosticId::name: return severity;
        VELMO_DIAGNOSTICS(VELMO_DIAGNOSTIC_SEVERITY)
#undef VELMO_DIAGNOSTIC_SEVERITY
    }
    return "error";
}

// The message as the simulation log shows it: "line N: text", or the text
// alone when it has no line.
inline std::string messageText(const Diagnostic& d) {
    return d.line >= 0 ? "line " + std::to_string(d.line) + ": " + d.text : d.text;
}

// The message as a compiler writes it, for editors and CI annotators:
// "FILE:LINE: error: text", the line left out when unknown, then
// "FILE:LINE: note: text" for each note; no final newline. Columns are for
// editors, which take them from the fields.
inline std::string compilerLine(const Diagnostic& d) {
    std::string out;
    auto place = [&out](const std::string& file, int32_t line) {
        out += file;
        if (line >= 0) out.append(":").append(std::to_string(line));
        if (!file.empty() || line >= 0) out += ": ";
    };
    place(d.file, d.line);
    out.append(severityOf(d.id)).append(": ").append(d.text);
    for (const DiagnosticNote& note : d.notes) {
        out += '\n';
        place(note.file.empty() ? d.file : note.file, note.line);   // a note without a file is in the message's
        out.append("note: ").append(note.text);
    }
    return out;
}

}  // namespace velmo
