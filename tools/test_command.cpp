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

#include "program/value.h"
#include "testbench/bench_parser.h"
#include "testbench/bench_run.h"
#include "tools/commands.h"
#include "tools/model_library_option.h"

namespace velmo::tool {

namespace {

struct TestOptions {
    std::vector<std::string> paths;
    std::string junit;
    std::string library;
    unsigned jobs = 0;
    bool strict = false;
};

struct BenchResult {
    std::string path;
    testbench::BenchOutcome outcome;
    std::string output;
    double seconds = 0;
    bool done = false;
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

void runOne(BenchResult& r, const testbench::ModelLibrary& library, const testbench::BenchOptions& run) {
    const auto started = std::chrono::steady_clock::now();
    std::ostringstream out;
    testbench::BenchFile bench;
    std::string error;
    if (!testbench::readBench(r.path, bench, error)) {
        out << error << '\n';
        r.outcome.status = testbench::BenchOutcome::Status::SetupError;
    } else {
        r.outcome = testbench::runBench(bench, library, run, out);
    }
    r.output = out.str();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", s);
    return text;
}

// The lines of a bench's output that say what went wrong.
std::string failureLines(const std::string& output) {
    std::string lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(": FAIL: ") != std::string::npos || line.find(": error: ") != std::string::npos ||
            line.find("[VELMO] runtime error") != std::string::npos || line.find("[VELMO] script error") != std::string::npos)
            lines += line + '\n';
    return lines;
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
        errors += r.outcome.status == testbench::BenchOutcome::Status::SetupError;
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
        const std::string why = xmlEscaped(failureLines(r.output));
        if (r.outcome.status == testbench::BenchOutcome::Status::Failed)
            std::fprintf(f, "      <failure message=\"%d of %d checks failed%s\">%s</failure>\n", r.outcome.failed,
                         r.outcome.passed + r.outcome.failed, r.outcome.partError ? ", a part reported an error" : "",
                         why.c_str());
        else if (r.outcome.status == testbench::BenchOutcome::Status::SetupError)
            std::fprintf(f, "      <error message=\"the bench did not run\">%s</error>\n", why.c_str());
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
    testbench::BenchOptions run;
    run.strict = options.strict;
    testbench::ModelLibrary library;
    std::string error;
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo test: " << error << '\n';
        return 2;
    }

    std::vector<BenchResult> results(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) results[i].path = paths[i];
    const auto started = std::chrono::steady_clock::now();
    size_t printed = 0;
    auto printReady = [&] {
        for (; printed < results.size() && results[printed].done; ++printed) {
            const BenchResult& r = results[printed];
            const bool passed = r.outcome.status == testbench::BenchOutcome::Status::Passed;
            std::cout << (passed ? "PASS  " : "FAIL  ") << r.path << "  (" << seconds(r.seconds) << ")\n";
            if (!passed) {
                std::istringstream in(failureLines(r.output));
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
                runOne(r, library, run);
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
        runOne(r, library, run);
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
        "and the run ends with \"N passed, M failed\" (the benches).\n"
        "Exit status: 0 every bench passed, 1 a bench failed or did not run, 2 a path that does\n"
        "not exist, no bench found, no library, or a bad command line.");
    cmd->add_option("PATH", options->paths, "Bench files and folders")->required();
    cmd->add_option("--junit", options->junit, "Also write the results as JUnit XML to this file");
    cmd->add_option("--library", options->library, "The model library to load (default: the one beside velmo)");
    cmd->add_option("-j,--jobs", options->jobs, "Benches run at once (default: the number of cores)");
    cmd->add_flag("--strict", options->strict, "A warning in a bench's run fails the bench");
    cmd->callback([options, &status] { status = runTests(*options); });
}

}  // namespace velmo::tool
