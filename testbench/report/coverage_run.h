// A run of benches that counts script coverage: the model library is told
// where to write its counts before it is loaded, and once it is unloaded
// they are read back beside the script files the benches named.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
#include "testbench/circuit/model_library.h"
#include "testbench/report/bench_report.h"
#include "testbench/report/script_coverage.h"

namespace velmo::testbench {

class CoverageRun {
public:
    // Before the library is loaded: counts are kept for the tracefile
    // `lcovPath` (--coverage) or the report in `reportDir`, when either is
    // given. Their counts file (left over from an earlier run or not) is
    // removed and named in the environment for the library.
    bool start(const std::string& lcovPath, const std::string& reportDir, std::string& error);
    bool started() const { return !countsFile_.empty(); }
    // Script files benches named (scriptFiles), for finish().
    void addScripts(const std::vector<std::string>& files) { scripts_.insert(files.begin(), files.end()); }
    // Once every part is gone: unloads `library`, so that it writes its
    // counts, and reads them back for the scripts the benches named, into
    // `scripts` and the tracefile. The counts file is removed. Nothing
    // when not started.
    bool finish(ModelLibrary& library, std::vector<CoveredScript>& scripts, std::string& error);

private:
    std::string lcovPath_;
    std::string countsFile_;
    std::set<std::string> scripts_;
};

// The tracefile of `scripts` (lcovText) written to `path`.
bool writeLcovFile(const std::string& path, const std::vector<CoveredScript>& scripts, std::string& error);

// The script files `bench` names: its parts' scripts and HDLFILE properties.
std::vector<std::string> scriptFiles(const BenchFile& bench);

// The scripts as the report shows them, with their text.
std::vector<report::ScriptView> coverageViews(const std::vector<CoveredScript>& scripts);


}  // namespace velmo::testbench
