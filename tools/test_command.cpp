// velmo test PATH...: runs every bench it is given or finds in the folders
// given, in parallel, and prints one line per bench and a summary; with
// --junit it also writes the results as JUnit XML for CI servers.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <thread>
#define VELMO_HAS_THREADS 1
#endif

#include "testbench/file/bench_parser.h"
#include "testbench/bench_codes.h"
#include "testbench/report/coverage_run.h"
#include "testbench/bench_run.h"
#include "testbench/report/report_folder.h"
#include "testbench/lines/step_lines.h"
#include "tools/bench_search.h"
#include "tools/commands.h"
#include "tools/model_library_option.h"
#include "tools/spool.h"

namespace velmo::tool {

namespace {

struct TestOptions {
    std::vector<std::string> paths;
    std::string junit;
    std::string library;
    std::string report;
    std::string coverage;                // --coverage FILE: the lcov tracefile
    std::string shard;                   // K/N: the K-th of N parts of the benches
    unsigned jobs = 0;
    bool quiet = false;
    bool strict = false;
};

struct BenchResult {
    std::string path;
    size_t index = 0;                    // in the run's list of benches
    testbench::BenchOutcome outcome;
    std::string readError;               // the bench could not be read: the reader's message
    std::unique_ptr<Spool> output;       // what the run printed, until it is reported
    double seconds = 0;
    bool done = false;
    testbench::report::BenchReport report;   // --report
    std::vector<std::string> scripts;        // the script files the bench names, for coverage
};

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

// Runs nothing when no temporary file can be made for the output; the
// report says so.
void runOne(BenchResult& r, const testbench::ModelLibrary& library, const TestOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    r.output = std::make_unique<Spool>();
    if (!r.output->open()) return;
    std::ostream& out = r.output->out();
    testbench::BenchFile bench;
    testbench::BenchOptions run;
    run.strict = options.strict;
    r.report.path = r.path;
    if (!options.report.empty()) {
        run.report = &r.report;
        run.vcdPath = testbench::reportVcdPath(options.report, r.path, r.index);
        run.timescale = testbench::kReportTimescale;
    }
    try {
        Diagnostic unread;
        if (!testbench::readBench(r.path, bench, unread)) {
            const std::string error = compilerLine(unread);
            out << error << '\n';
            r.readError = error;
            r.report.errors.push_back(error);
            r.outcome.status = testbench::BenchOutcome::Status::SetupError;
        } else {
            r.scripts = testbench::scriptFiles(bench);
            // A stepped bench runs its points one after the other here: the
            // benches already run at once.
            r.outcome = bench.sweep.line != 0 ? testbench::runSteps(bench, {}, library, run, out, 1)
                                             : testbench::runBench(bench, library, run, out);
        }
    } catch (const std::bad_alloc&) {
        // One bench that needs more memory than there is fails alone.
        r.readError = r.path + ": error: out of memory";
        out << r.readError << '\n';
        r.outcome.status = testbench::BenchOutcome::Status::Errored;
    }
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

// `text` as XML character data. XML 1.0 has no place for control
// characters other than tab and line ends, nor for bytes that are not
// UTF-8 (a part may log any byte): those are written as the library writes
// them in its own messages, \xNN.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    auto escape = [&](unsigned char c) {
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        default: break;
        }
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7F) escape(c);
            else out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, the continuation
        // bytes 10xxxxxx, no overlong form, no surrogate, nothing past
        // U+10FFFF, and not U+FFFE or U+FFFF, which XML leaves out.
        const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool valid = length > 0 && i + length <= n;
        uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        valid = valid && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
        if (!valid) {
            escape(c);
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// The JUnit file: each bench's test case as it is reported, kept in a
// spool, since the totals at the top are known only at the end.
class JunitReport {
public:
    bool open() const { return cases_.open(); }

    // A bench as a test suite: a test case per check (per point of a
    // .step), each at its bench line, and one for an error that stopped
    // the bench or a part, apart from the failures.
    void add(BenchResult& r) {
        std::ostream& f = cases_.out();
        const std::string name = xmlEscaped(r.path);
        const testbench::BenchOutcome& o = r.outcome;
        const bool error = o.status == testbench::BenchOutcome::Status::Errored ||
                           o.status == testbench::BenchOutcome::Status::SetupError;
        int failed = 0;
        for (const testbench::CheckResult& c : o.checks) failed += !c.passed;
        f << "  <testsuite name=\"" << name << "\" tests=\"" << o.checks.size() + (error ? 1 : 0) << "\" failures=\""
          << failed << "\" errors=\"" << (error ? 1 : 0) << "\" time=\"" << fixed(r.seconds) << "\" file=\"" << name
          << "\">\n";
        // The .meas results, found or not, as the suite's properties.
        if (!o.measures.empty()) {
            f << "    <properties>\n";
            for (const testbench::MeasureValue& m : o.measures) {
                char value[32] = "none";
                if (m.found) std::snprintf(value, sizeof value, "%.9g", m.value);
                f << "      <property name=\"" << m.line << ": " << xmlEscaped(m.point) << ".meas " << xmlEscaped(m.name)
                  << "\" value=\"" << value
                  << "\"/>\n";
            }
            f << "    </properties>\n";
        }
        for (const testbench::CheckResult& c : o.checks) {
            // A check from an included file is at its line there.
            const std::string file = c.file.empty() ? name : xmlEscaped(c.file);
            f << "    <testcase classname=\"" << name << "\" name=\"" << c.line << ": " << xmlEscaped(c.what)
              << "\" file=\"" << file << "\" line=\"" << c.line << "\" time=\"0\"";
            if (c.passed) {
                f << "/>\n";
                continue;
            }
            f << ">\n      <failure message=\"expected " << xmlEscaped(c.expected) << ", got " << xmlEscaped(c.actual)
              << "\">" << file << ':' << c.line << ": FAIL: " << xmlEscaped(c.what) << ": expected "
              << xmlEscaped(c.expected) << ", got " << xmlEscaped(c.actual) << "</failure>\n    </testcase>\n";
        }
        if (error) {
            int line = 0;
            std::string file = name;
            for (const Diagnostic& d : o.problems)
                if (d.line > 0 && d.code != testbench::bench_code::kCheckFailed) {
                    line = d.line;
                    if (!d.file.empty()) file = xmlEscaped(d.file);
                    break;
                }
            f << "    <testcase classname=\"" << name << "\" name=\"the run\" file=\"" << file << "\" line=\"" << line
              << "\" time=\"" << fixed(r.seconds) << "\">\n      <error message=\""
              << (o.status == testbench::BenchOutcome::Status::SetupError ? "the bench did not run"
                                                                          : "a part reported an error")
              << "\">" << xmlEscaped(failureLines(r)) << "</error>\n    </testcase>\n";
        }
        f << "    <system-out>";
        r.output->eachLine([&](const std::string& line) { f << xmlEscaped(line); });
        f << "</system-out>\n  </testsuite>\n";
        tests_ += o.checks.size() + (error ? 1 : 0);
        failures_ += failed;
        errors_ += error ? 1 : 0;
    }

    bool write(const std::string& file, double total) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr) return false;
        std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        std::fprintf(f, "<testsuites tests=\"%zu\" failures=\"%d\" errors=\"%d\" time=\"%.3f\">\n", tests_,
                     failures_, errors_, total);
        cases_.eachLine([&](const std::string& line) { std::fwrite(line.data(), 1, line.size(), f); });
        std::fprintf(f, "</testsuites>\n");
        const bool ok = std::ferror(f) == 0 && cases_.out().good();
        return std::fclose(f) == 0 && ok;
    }

private:
    static std::string fixed(double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", seconds);
        return text;
    }

    Spool cases_;
    size_t tests_ = 0;
    int failures_ = 0, errors_ = 0;
};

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
    // The library counts coverage for --coverage, and for the report's
    // view of each script; it is told so before it is loaded.
    testbench::CoverageRun coverage;
    if (!coverage.start(options.coverage, options.report, error)) {
        std::cerr << "velmo test: " << error << '\n';
        return 2;
    }
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo test: " << error << '\n';
        return 2;
    }

    std::unique_ptr<JunitReport> junit;
    if (!options.junit.empty()) {
        junit = std::make_unique<JunitReport>();
        if (!junit->open()) {
            std::cerr << "velmo test: cannot make a temporary file for " << options.junit << '\n';
            return 2;
        }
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
    std::vector<testbench::report::BenchReport> reports;
    const auto started = std::chrono::steady_clock::now();
    size_t printed = 0;
    bool spoolFailed = false;
    // Each bench is reported, in path order, once it and all before it are
    // done; its output goes then.
    auto printReady = [&] {
        for (; printed < results.size() && results[printed].done; ++printed) {
            BenchResult& r = results[printed];
            if (!r.output->open()) {
                spoolFailed = true;
                continue;
            }
            const bool passed = r.outcome.status == testbench::BenchOutcome::Status::Passed;
            if (!passed || !options.quiet) {
                std::cout << verdictWord(r.outcome.status) << "  " << r.path << "  (" << seconds(r.seconds) << ")\n";
                const std::string lines = passed ? "" : failureLines(r);
                for (size_t at = 0, end; at < lines.size(); at = end + 1) {
                    end = lines.find('\n', at);
                    std::cout << "  " << lines.substr(at, end - at) << '\n';
                }
                std::cout.flush();
            }
            if (junit) junit->add(r);
            if (!options.report.empty()) reports.push_back(std::move(r.report));
            coverage.addScripts(r.scripts);
            r.output.reset();
        }
    };
#if defined(VELMO_HAS_THREADS)
    const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs > 0 ? options.jobs
                                                                          : std::max(1u, std::thread::hardware_concurrency()),
                                                          static_cast<unsigned>(results.size())));
    // A bench starts only a few places ahead of the one reported next, so
    // that the outputs waiting to be reported stay few.
    const size_t ahead = 2 * static_cast<size_t>(jobs);
    std::mutex lock;
    std::condition_variable finished, reported;
    size_t next = 0;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < jobs; ++w) {
        workers.emplace_back([&] {
            for (;;) {
                BenchResult r;
                size_t i;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    if ((i = next++) >= results.size()) return;
                    reported.wait(hold, [&] { return i < printed + ahead; });
                    r.path = results[i].path;
                    r.index = i;
                }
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
            reported.notify_all();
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
    std::vector<testbench::CoveredScript> covered;
    if (!coverage.finish(library, covered, error)) {
        std::cerr << "velmo test: " << error << '\n';
        return 2;
    }
    if (spoolFailed) {
        std::cerr << "velmo test: cannot make a temporary file for a bench's output\n";
        return 2;
    }
    if (junit && !junit->write(options.junit, total)) {
        std::cerr << "velmo test: cannot write " << options.junit << '\n';
        return 2;
    }
    if (!options.report.empty() &&
        !testbench::writeReportFolder(options.report, reports, testbench::coverageViews(covered), "velmo test", error)) {
        std::cerr << "velmo test: " << error << '\n';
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
    cmd->add_option("--coverage", options->coverage,
                    "Also write which script lines ran, and how often, as an lcov tracefile (genhtml reads it)")
        ->type_name("FILE");
    cmd->add_option("-j,--jobs", options->jobs, "Benches run at once (default: the number of cores)")
        ->type_name("N");
    cmd->add_option("--shard", options->shard,
                    "K/N: run only the K-th of N parts of the benches (every N-th, from the K-th), for N CI machines")
        ->type_name("K/N");
    cmd->add_flag("-q,--quiet", options->quiet, "Print only the benches that did not pass, and the closing line");
    cmd->add_flag("--strict", options->strict, "A warning in a bench's run fails the bench");
    cmd->callback([options, &status] { status = runTests(*options); });
}

}  // namespace velmo::tool
