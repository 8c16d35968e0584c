// velmo coverage merge COUNTS... --benches PATH... -o FILE.info: the counts
// files that model libraries wrote in processes of their own (benches run
// as CTest tests side by side, each library load appending its records to
// the file VELMO_COVERAGE_FILE names) added up into one lcov tracefile, as
// `velmo test --coverage` writes for the benches it runs itself. The counts
// name a script by the hash of its bytes; the benches given say which
// script files to match them with.
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testbench/file/bench_parser.h"
#include "testbench/report/coverage_run.h"
#include "testbench/report/script_coverage.h"
#include "tools/bench_search.h"
#include "tools/commands.h"

namespace velmo::tool {

namespace {

struct MergeOptions {
    std::vector<std::string> counts;
    std::vector<std::string> benches;
    std::string output;
};

int mergeCoverage(const MergeOptions& options) {
    std::vector<std::string> paths;
    for (const std::string& p : options.benches)
        if (!findBenches(p, paths)) return 2;
    // The scripts of benches that do not read are left out: their runs
    // failed before any part ran.
    std::set<std::string> scripts;
    for (const std::string& path : paths) {
        testbench::BenchFile bench;
        Diagnostic unread;
        if (!testbench::readBench(path, bench, unread)) continue;
        for (std::string& file : testbench::scriptFiles(bench)) scripts.insert(std::move(file));
    }
    std::map<uint64_t, testbench::CoveredScript> counts;
    std::string error;
    for (const std::string& file : options.counts) {
        if (!testbench::readCoverageCounts(file, counts, error)) {
            std::cerr << "velmo coverage merge: " << error << '\n';
            return 2;
        }
    }
    const std::vector<testbench::CoveredScript> covered = testbench::coveredFiles(std::move(counts), scripts);
    if (!testbench::writeLcovFile(options.output, covered, error)) {
        std::cerr << "velmo coverage merge: " << error << '\n';
        return 2;
    }
    return 0;
}

}  // namespace

void addCoverageCommand(CLI::App& app, int& status) {
    CLI::App* cmd = app.add_subcommand("coverage", "Script coverage counted in other processes");
    cmd->require_subcommand(1);
    auto options = std::make_shared<MergeOptions>();
    CLI::App* merge = cmd->add_subcommand(
        "merge", "Add up the counts files model libraries wrote (VELMO_COVERAGE_FILE) into an lcov tracefile");
    merge->footer(
        "A library loaded while the environment variable VELMO_COVERAGE_FILE names a file appends\n"
        "its parts' counts there when it is unloaded; benches run as separate processes (ctest -j)\n"
        "may share one file. The benches given (files, or folders searched through as velmo test\n"
        "searches them) name the script files the counts are matched with; a counts file that\n"
        "does not exist adds nothing.\n"
        "Exit status: 0 the tracefile was written, 2 a counts file that does not read, a path that\n"
        "does not exist, a tracefile that cannot be written, or a bad command line.");
    merge->add_option("COUNTS", options->counts, "Counts files")->required()->type_name("FILE");
    merge->add_option("--benches", options->benches, "The benches whose scripts the counts are of")
        ->required()
        ->type_name("PATH");
    merge->add_option("-o,--output", options->output, "The lcov tracefile to write (genhtml reads it)")
        ->required()
        ->type_name("FILE");
    merge->callback([options, &status] { status = mergeCoverage(*options); });
}

}  // namespace velmo::tool
