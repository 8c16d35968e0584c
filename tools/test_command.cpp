// velmo test PATH...: runs every bench it is given or finds in the folders
// given, in parallel, and prints one line per bench and a summary; with
// --junit it also writes the results as JUnit XML for CI servers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <thread>
#define VELMO_HAS_THREADS 1
#endif

#include "testbench/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/report_folder.h"
#include "tools/commands.h"
#include "tools/model_library_option.h"

namespace velmo::tool {

namespace {

struct TestOptions {
    std::vector<std::string> paths;
    std::string junit;
    std::string library;
    std::string report;
    std::string shard;                   // K/N: the K-th of N parts of the benches
    unsigned jobs = 0;
    bool quiet = false;
};

struct BenchResult {
    std::string path;
    size_t index = 0;                    // in the run's list of benches
    testbench::BenchOutcome outcome;
    std::string readError;   // the bench could not be read: the reader's message
    std::string output;
    double seconds = 0;
    bool done = false;
    testbench::report::BenchReport report;   // --report
};

// Benches under `path`, or `path` itself; sorted, so runs list alike.
bool findBenches(const std::string& path, std::vector<std::string>& benches) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && testbench::isBenchPath(it->path().string()))
                found.push_back(it->path().generic_string());
        if (ec) {
            std::cerr << "velmo test: cannot read the folder " << path << ": " << ec.message() << '\n';
            return false;
        }
        std::sort(found.begin(), found.end());
        benches.insert(benches.end(), found.begin(), found.end());
        return true;
    }
    if (!fs::exists(path, ec)) {
        std::cerr << "velmo test: no such file or folder: " << path << '\n';
        return false;
    }
    benches.push_back(path);
    return true;
}

// --shard K/N: every N-th bench of the sorted list, from the K-th on, so
// that N machines given the same paths run each bench exactly once.
bool takeShard(const std::string& text, std::vector<std::string>& paths) {
    unsigned k = 0, n = 0;
    char slash = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%u%c%u%c", &k, &slash, &n, &rest) != 3 || slash != '/' || n == 0 || k == 0 ||
        k > n) {
        std::cerr << "velmo test: --shard wants K/N with 1 <= K <= N, e.g. 2/4, not '" << text << "'\n";
        return false;
    }
    std::vector<std::string> mine;
    for (size_t i = k - 1; i < paths.size(); i += n) mine.push_back(paths[i]);
    paths = std::move(mine);
    return true;
}

void runOne(BenchResult& r, const testbench::ModelLibrary& library, const TestOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    std::ostringstream out;
    testbench::BenchFile bench;
    testbench::BenchOptions run;
    r.report.path = r.path;
    if (!options.report.empty()) {
        run.report = &r.report;
        run.vcdPath = testbench::reportVcdPath(options.report, r.path, r.index);
        run.timescale = testbench::kReportTimescale;
    }
    std::string error;
    if (!testbench::readBench(r.path, bench, error)) {
        out << error << '\n';
        r.readError = error;
        r.report.errors.push_back(error);
        r.outcome.status = testbench::BenchOutcome::Status::SetupError;
    } else {
        r.outcome = testbench::runBench(bench, library, run, out);
    }
    r.output = out.str();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!options.report.empty()) testbench::completeReport(r.report, bench, r.outcome, r.seconds, run.vcdPath);
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", s);
    return text;
}

// What went wrong in a bench, one line each, as its run printed them.
std::string failureLines(const BenchResult& r) {
    std::string lines = r.readError.empty() ? "" : r.readError + '\n';
    for (const Diagnostic& d : r.outcome.problems) lines += testbench::problemLine(d) + '\n';
    return lines;
}

const char* verdictWord(testbench::BenchOutcome::Status status) {
    switch (status) {
    case testbench::BenchOutcome::Status::Passed: return "PASS";
    case testbench::BenchOutcome::Status::Failed: return "FAIL";
    case testbench::BenchOutcome::Status::Errored:
    case testbench::BenchOutcome::Status::SetupError: return "ERROR";
    }
    return "ERROR";
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // XML 1.0 has no place for other control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') out += '?';
            else out.push_back(c);
        }
    }
    return out;
}

bool writeJunit(const std::string& file, const std::vector<BenchResult>& results, double total) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    int failures = 0, errors = 0;
    for (const BenchResult& r : results) {
        failures += r.outcome.status == testbench::BenchOutcome::Status::Failed;
        errors += r.outcome.status == testbench::BenchOutcome::Status::SetupError ||
                  r.outcome.status == testbench::BenchOutcome::Status::Errored;
    }
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(f, "<testsuites tests=\"%zu\" failures=\"%d\" errors=\"%d\" time=\"%.3f\">\n", results.size(),
                 failures, errors, total);
    std::fprintf(f, "  <testsuite name=\"velmo benches\" tests=\"%zu\" failures=\"%d\" errors=\"%d\" time=\"%.3f\">\n",
                 results.size(), failures, errors, total);
    for (const BenchResult& r : results) {
        const std::string name = xmlEscaped(r.path);
        std::fprintf(f, "    <testcase classname=\"velmo\" name=\"%s\" file=\"%s\" time=\"%.3f\">\n", name.c_str(),
                     name.c_str(), r.seconds);
        const std::string why = xmlEscaped(failureLines(r));
        switch (r.outcome.status) {
        case testbench::BenchOutcome::Status::Passed: break;
        case testbench::BenchOutcome::Status::Failed:
            std::fprintf(f, "      <failure message=\"%d of %d checks failed\">%s</failure>\n", r.outcome.failed,
                         r.outcome.passed + r.outcome.failed, why.c_str());
            break;
        case testbench::BenchOutcome::Status::Errored:
            std::fprintf(f, "      <error message=\"a part reported an error; %d of %d checks failed\">%s</error>\n",
                         r.outcome.failed, r.outcome.passed + r.outcome.failed, why.c_str());
            break;
        case testbench::BenchOutcome::Status::SetupError:
            std::fprintf(f, "      <error message=\"the bench did not run\">%s</error>\n", why.c_str());
            break;
        }
        std::fprintf(f, "      <system-out>%s</system-out>\n    </testcase>\n", xmlEscaped(r.output).c_str());
    }
    std::fprintf(f, "  </testsuite>\n</testsuites>\n");
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

int runTests(const TestOptions& options) {
    std::vector<std::string> paths;
    for (const std::string& p : options.paths)
        if (!findBenches(p, paths)) return 2;
    if (paths.empty()) {
        std::cerr << "velmo test: no bench files (.cir, .sp, .spice, .bench) found\n";
        return 2;
    }
    if (!options.shard.empty() && !takeShard(options.shard, paths)) return 2;
    testbench::ModelLibrary library;
    std::string error;
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo test: " << error << '\n';
        return 2;
    }

    if (!options.report.empty() && !testbench::makeReportFolder(options.report, error)) {
        std::cerr << "velmo test: " << error << '\n';
        return 2;
    }
    std::vector<BenchResult> results(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        results[i].path = paths[i];
        results[i].index = i;
    }
    const auto started = std::chrono::steady_clock::now();
    size_t printed = 0;
    auto printReady = [&] {
        for (; printed < results.size() && results[printed].done; ++printed) {
            const BenchResult& r = results[printed];
            const bool passed = r.outcome.status == testbench::BenchOutcome::Status::Passed;
            if (passed && options.quiet) continue;
            std::cout << verdictWord(r.outcome.status) << "  " << r.path << "  ("
                      << seconds(r.seconds) << ")\n";
            if (!passed) {
                std::istringstream in(failureLines(r));
                for (std::string line; std::getline(in, line);) std::cout << "  " << line << '\n';
            }
            std::cout.flush();
        }
    };
#if defined(VELMO_HAS_THREADS)
    const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs > 0 ? options.jobs
                                                                          : std::max(1u, std::thread::hardware_concurrency()),
                                                          static_cast<unsigned>(results.size())));
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < jobs; ++w) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < results.size();) {
                BenchResult r = results[i];
                runOne(r, library, options);
                r.done = true;
                std::lock_guard<std::mutex> hold(lock);
                results[i] = std::move(r);
                finished.notify_one();
            }
        });
    }
    {
        std::unique_lock<std::mutex> hold(lock);
        while (printed < results.size()) {
            printReady();
            if (printed < results.size()) finished.wait(hold, [&] { return results[printed].done; });
        }
    }
    for (std::thread& t : workers) t.join();
#else
    // Without threads (the Windows build), one bench after the other.
    for (BenchResult& r : results) {
        runOne(r, library, options);
        r.done = true;
        printReady();
    }
#endif
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int passed = 0;
    for (const BenchResult& r : results) passed += r.outcome.status == testbench::BenchOutcome::Status::Passed;
    const int failed = static_cast<int>(results.size()) - passed;
    std::cout << passed << " passed, " << failed << " failed\n";
    if (!options.junit.empty() && !writeJunit(options.junit, results, total)) {
        std::cerr << "velmo test: cannot write " << options.junit << '\n';
        return 2;
    }
    if (!options.report.empty()) {
        std::vector<testbench::report::BenchReport> reports;
        for (BenchResult& r : results) reports.push_back(std::move(r.report));
        if (!testbench::writeReportFolder(options.report, reports, "velmo test", error)) {
            std::cerr << "velmo test: " << error << '\n';
            return 2;
        }
    }
    return failed > 0 ? 1 : 0;
}

}  // namespace

void addTestCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<TestOptions>();
    CLI::App* cmd = app.add_subcommand("test", "Run every bench in the files and folders given, in parallel");
    cmd->footer(
        "Folders are searched through for .cir, .sp, .spice and .bench files. Each bench prints\n"
        "  PASS  FILE  (TIME)\n"
        "  FAIL  FILE  (TIME)      followed by its failed checks and errors, indented\n"
        "  ERROR  FILE  (TIME)     the same, for a bench that did not run or whose part\n"
        "                          reported an error\n"
        "and the run ends with \"N passed, M failed\" (the benches).\n"
        "Exit status: 0 every bench passed, 1 a bench failed or did not run, 2 a path that does\n"
        "not exist, no bench found, no library, or a bad command line.");
    cmd->add_option("PATH", options->paths, "Bench files and folders")->required()->type_name("PATH");
    cmd->add_option("--junit", options->junit, "Also write the results as JUnit XML to this file")->type_name("FILE");
    cmd->add_option("--library", options->library, "The model library to load (default: the one beside velmo)")
        ->type_name("FILE");
    cmd->add_option("--report", options->report,
                    "Also write an HTML report with each bench's waveforms and checks to this folder (index.html)")
        ->type_name("DIR");
    cmd->add_option("-j,--jobs", options->jobs, "Benches run at once (default: the number of cores)")
        ->type_name("N");
    cmd->add_option("--shard", options->shard,
                    "K/N: run only the K-th of N parts of the benches (every N-th, from the K-th), for N CI machines")
        ->type_name("K/N");
    cmd->add_flag("-q,--quiet", options->quiet, "Print only the benches that did not pass, and the closing line");
    cmd->callback([options, &status] { status = runTests(*options); });
}

}  // namespace velmo::tool
