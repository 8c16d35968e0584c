/*
 * Carries script coverage from a counts file to an lcov tracefile. readCoverageCounts() adds up
 * the records under each script's hash, coveredFiles() finds the files whose text has one of those
 * hashes and gives the counts their path, and lcovText() prints the result. The hash is the only
 * link between counts and files, so a file whose present text hashes differently is left out.
 */
#include "testbench/report/script_coverage.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "testbench/file/text_file.h"

namespace velmo::testbench {

bool readCoverageCounts(const std::string& countsFile, std::map<uint64_t, CoveredScript>& scripts,
                        std::string& error) {
    std::error_code missing;
    // No counts file means nothing was counted: that is a success, and `scripts` stays as it was.
    if (!std::filesystem::exists(countsFile, missing)) return true;
    std::string text;
    if (!readTextFile(countsFile, text, error)) return false;
    std::istringstream in(text);
    std::string line;
    CoveredScript* script = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        unsigned long long hash = 0, hits = 0;
        int at = 0, used = 0;
        // %n stores how many characters were read and is not counted in sscanf's result; comparing
        // it with the line's length rejects trailing text.
        if (std::sscanf(line.c_str(), "script %16llx%n", &hash, &used) == 1 && used == static_cast<int>(line.size())) {
            script = &scripts[hash];
        } else if (script != nullptr && std::sscanf(line.c_str(), "line %d %llu%n", &at, &hits, &used) == 2 &&
                   used == static_cast<int>(line.size())) {
            // Counts are added, not set, so several sections for one script sum up: 3 hits and
            // then 2 give 5.
            script->lines[at] += hits;
        } else if (script != nullptr && std::sscanf(line.c_str(), "handler %d %llu %n", &at, &hits, &used) == 2) {
            HandlerHits& handler = script->handlers[at];
            handler.line = at;
            handler.entries += hits;
            handler.head = line.substr(static_cast<size_t>(used));
        } else if (script != nullptr && line == "end") {
            script = nullptr;
        } else {
            error = countsFile + ":" + std::to_string(number) + ": not a coverage record: " + line;
            return false;
        }
    }
    return true;
}

// `counts` is taken by value because entries are moved out and erased here. Files that cannot be
// read, or whose hash has no counts, are passed over silently.
std::vector<CoveredScript> coveredFiles(std::map<uint64_t, CoveredScript> counts, const std::set<std::string>& files) {
    std::vector<CoveredScript> found;
    for (const std::string& file : files) {
        std::string text, why;
        if (!readTextFile(file, text, why)) continue;
        const auto it = counts.find(scriptHash(text));
        if (it == counts.end()) continue;
        std::error_code failed;
        const std::filesystem::path absolute = std::filesystem::absolute(file, failed);
        it->second.file = failed ? file : absolute.lexically_normal().string();
        found.push_back(std::move(it->second));
        counts.erase(it);   // two paths to one file: the first names it
    }
    return found;
}

namespace {

// A handler's name in the tracefile: its head, unique within the script
// (two handlers of one event are told apart by their line).
std::string functionName(const HandlerHits& handler, const std::map<int32_t, HandlerHits>& all) {
    std::string name = handler.head.empty() ? "handler" : handler.head;
    // Commas separate the fields of an FN or FNDA record, so the name must not hold one.
    for (char& c : name)
        if (c == ',') c = ' ';
    for (const auto& [line, other] : all)
        if (line != handler.line && other.head == handler.head) return name + " (line " + std::to_string(handler.line) + ")";
    return name;
}

}  // namespace

std::string lcovText(const std::vector<CoveredScript>& scripts) {
    std::string out;
    char number[96];
    for (const CoveredScript& script : scripts) {
        out += "TN:\nSF:" + script.file + "\n";
        size_t entered = 0;
        for (const auto& [line, handler] : script.handlers) {
            std::snprintf(number, sizeof number, "FN:%d,", line);
            out += number + functionName(handler, script.handlers) + "\n";
        }
        // FNDA records refer to functions by name, so the name has to come out exactly as in the
        // FN records above; both use functionName() with the same map.
        for (const auto& [line, handler] : script.handlers) {
            std::snprintf(number, sizeof number, "FNDA:%" PRIu64 ",", handler.entries);
            out += number + functionName(handler, script.handlers) + "\n";
            // The comparison adds 1 for a handler entered at least once, however often it was.
            entered += handler.entries > 0;
        }
        std::snprintf(number, sizeof number, "FNF:%zu\nFNH:%zu\n", script.handlers.size(), entered);
        out += number;
        size_t hit = 0;
        for (const auto& [line, count] : script.lines) {
            std::snprintf(number, sizeof number, "DA:%d,%" PRIu64 "\n", line, count);
            out += number;
            hit += count > 0;
        }
        std::snprintf(number, sizeof number, "LF:%zu\nLH:%zu\nend_of_record\n", script.lines.size(), hit);
        out += number;
    }
    return out;
}

}  // namespace velmo::testbench
