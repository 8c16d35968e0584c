/*
 * Has the model library count script coverage during a run, then turns the counts into an lcov
 * tracefile and views for the report. The counts file's path is handed over through the process
 * environment, so start must come before the library is loaded, and finish after the script names
 * have been added. That stored path is also the sign that counting is on: when no output was asked
 * for, finish succeeds without touching the library.
 */
#include "testbench/report/coverage_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testbench/file/text_file.h"
#include "velmo/coverage.h"

namespace velmo::testbench {

bool CoverageRun::start(const std::string& lcovPath, const std::string& reportDir, std::string& error) {
    if (lcovPath.empty() && reportDir.empty()) return true;
    // The tracefile path wins when both are given: "out.info" gives "out.info.counts", while a
    // report directory "rep" alone gives "rep/index.html.counts".
    const std::string countsFile = (!lcovPath.empty() ? lcovPath : reportDir + "/index.html") + ".counts";
    std::error_code failed;
    // Removing a file that does not exist sets no error code, so a first run passes and only a
    // real failure to delete stops the start.
    std::filesystem::remove(countsFile, failed);
#if defined(_WIN32)
    const bool named = _putenv_s(kCoverageFileVariable, countsFile.c_str()) == 0;
#else
    const bool named = setenv(kCoverageFileVariable, countsFile.c_str(), 1) == 0;
#endif
    if (failed || !named) {
        error = "cannot prepare the coverage counts file " + countsFile;
        return false;
    }
    // Stored only after both steps succeeded, so a failed first start leaves started() false.
    lcovPath_ = lcovPath;
    countsFile_ = countsFile;
    return true;
}

std::vector<std::string> scriptFiles(const BenchFile& bench) {
    std::vector<std::string> files;
    for (const PartLine& part : bench.all<PartLine>()) {
        // A file named by several parts is listed each time; the set in CoverageRun drops the
        // repeats.
        if (!part.scriptPath.empty()) files.push_back(part.scriptPath);
        for (const auto& [key, value] : part.properties)
            if (sameName(key, "HDLFILE") && !value.empty()) files.push_back(value);
    }
    return files;
}

bool writeLcovFile(const std::string& path, const std::vector<CoveredScript>& scripts, std::string& error) {
    const std::string text = lcovText(scripts);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only at the close, so its result counts too. The close
    // stands before `&& ok` so that the file is closed even after a short write.
    if (f != nullptr) ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

bool CoverageRun::finish(ModelLibrary& library, std::vector<CoveredScript>& scripts, std::string& error) {
    if (!started()) return true;
    // The library writes its counts when it is unloaded, so this must precede the read.
    library.close();
    std::map<uint64_t, CoveredScript> counts;
    const bool read = readCoverageCounts(countsFile_, counts, error);
    std::error_code failed;
    // Deleted before the read's result is looked at, so a failed read leaves no counts file behind
    // either. An error in deleting is ignored.
    std::filesystem::remove(countsFile_, failed);
    if (!read) return false;
    scripts = coveredFiles(std::move(counts), scripts_);
    return lcovPath_.empty() || writeLcovFile(lcovPath_, scripts, error);
}

}  // namespace velmo::testbench

namespace velmo::testbench {

std::vector<report::ScriptView> coverageViews(const std::vector<CoveredScript>& scripts) {
    std::vector<report::ScriptView> views;
    for (const CoveredScript& script : scripts) {
        report::ScriptView v;
        v.file = script.file;
        std::string text, why;
        // A script whose text cannot be read is left out of the views without an error.
        if (!readTextFile(script.file, text, why)) continue;
        // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b". The indices in
        // v.text start at 0.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            v.text.push_back(std::move(line));
            at = end + 1;
        }
        v.hits.assign(script.lines.begin(), script.lines.end());
        for (const auto& [line, handler] : script.handlers)
            if (handler.entries == 0) v.unentered.emplace_back(line, handler.head);
        views.push_back(std::move(v));
    }
    return views;
}

}  // namespace velmo::testbench
