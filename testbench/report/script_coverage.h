// Script coverage as the bench reads it back: the counts the model library
// wrote (velmo/coverage.h) added up per script and put beside the script
// files the benches named, then written as an lcov tracefile (which
// genhtml and editors' coverage views read) and shown in the report.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "velmo/coverage.h"

namespace velmo::testbench {

struct CoveredScript {
    std::string file;                       // the script file, an absolute path
    std::map<int32_t, uint64_t> lines;      // each line with statements -> times it ran
    std::map<int32_t, HandlerHits> handlers;   // head line -> the handler, times entered
};

// Adds the library's records in `countsFile` to `scripts` (by the hash of
// their bytes). A missing file adds nothing (no part ran); false with the
// reason in `error` when a line is not a record.
bool readCoverageCounts(const std::string& countsFile, std::map<uint64_t, CoveredScript>& scripts,
                        std::string& error);

// The scripts among `files` that the counts are of, named by their file,
// in the order of their paths. Counts of a script no file holds (one
// carried in a part's HDL properties) are left out.
std::vector<CoveredScript> coveredFiles(std::map<uint64_t, CoveredScript> counts, const std::set<std::string>& files);

// The lcov tracefile: a record per script, its handlers as functions.
std::string lcovText(const std::vector<CoveredScript>& scripts);

}  // namespace velmo::testbench
