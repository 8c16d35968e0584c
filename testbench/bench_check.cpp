/*
 * Reads a bench text without running it, and gathers what is wrong with it as diagnostics. A text
 * that does not parse gives one diagnostic and no parts, since the scripts are looked at only
 * after a good parse. After that each part's script is fetched through the caller's function and
 * analysed, and its compile errors are moved to the part's line in the bench. The two reference
 * functions copy rows out of the tables of line kinds and check kinds.
 */
#include "testbench/bench_check.h"

#include "testbench/file/bench_parser.h"
#include "testbench/file/line_kinds.h"
#include "testbench/lines/checks/check_kinds.h"
#include "velmo/script_analysis.h"

namespace velmo::testbench {

std::vector<BenchLineReference> benchLineReference() {
    std::vector<BenchLineReference> rows;
    for (const LineKind* kind : lineKinds()) rows.push_back({kind->word, kind->written, kind->text, kind->nets});
    return rows;
}

std::vector<BenchCheckReference> benchCheckReference() {
    std::vector<BenchCheckReference> rows;
    for (const CheckKind* kind : checkKinds()) rows.push_back({kind->word, kind->written, kind->text});
    return rows;
}

BenchCheck checkBenchText(const std::string& path, const std::string& text, const ScriptText& scriptText) {
    BenchCheck check;
    BenchFile bench;
    Diagnostic error;
    if (!parseBench(path, text, bench, error)) {
        // A mistake in a file this one includes shows at the line that
        // includes it, the mistake's own place the first note.
        if (error.file != path && !error.notes.empty()) {
            const int32_t includedAt = error.notes.back().line;
            // The note must be made before the lines below overwrite the file, line and text it
            // copies.
            error.notes.insert(error.notes.begin(), DiagnosticNote{error.file, error.line, error.column, error.text});
            error.text = "in " + error.file + (error.line >= 0 ? ":" + std::to_string(error.line) : "") + ": " +
                         error.text;
            error.file = path;
            error.line = includedAt;
        }
        check.diagnostics.push_back(std::move(error));
        return check;
    }
    for (const PartLine& part : bench.all<PartLine>()) {
        // A part of an included file shows at the line that includes it.
        const LinePlace place = bench.placeOf(part.line);
        const int line = place.includedFrom.empty() ? place.line : place.includedFrom.back().line;
        check.parts.push_back({part.name, line, part.script.empty() ? std::string() : part.scriptPath});
        // A part with no script file is still listed, but its script is not analysed here.
        if (part.script.empty()) continue;
        const std::optional<std::string> script = scriptText(part.scriptPath);
        if (!script) {
            Diagnostic d;
            d.line = line;
            d.code = "script-unreadable";
            d.text = "cannot read the script " + part.script;
            check.diagnostics.push_back(std::move(d));
            continue;
        }
        for (const Diagnostic& found : analyzeScript(*script).diagnostics) {
            // Only compile errors are passed on; findings with another id are dropped, so a script
            // with warnings alone adds nothing.
            if (found.id != DiagnosticId::CompileError) continue;
            Diagnostic d;
            d.line = line;
            d.code = found.code;
            d.text = part.name + ": script " + part.script + ", " + messageText(found);
            d.notes.push_back({part.scriptPath, found.line, found.column, found.text});
            check.diagnostics.push_back(std::move(d));
        }
    }
    return check;
}

}  // namespace velmo::testbench
