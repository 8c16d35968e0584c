/*
 * Builds the circuit of a parsed bench, runs its analyses and turns what happened into printed
 * lines and a BenchOutcome. checkBench stops after the build; runBench goes on to open the output
 * files, run, close the files, and then judge measurements and checks. During the run a Reporter
 * receives what parts and bus masters say, prints it in time order and passes messages to the
 * checks that read the log. Its error list and warning count are read after the run, when they
 * help decide the final status. Setup trouble returns early; later trouble is collected, so the
 * remaining results still come out.
 */
#include "testbench/bench_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_map>

#if defined(_WIN32)
#include <io.h>
#define velmoIsTerminal(fd) _isatty(fd)
#else
#include <unistd.h>
#define velmoIsTerminal(fd) isatty(fd)
#endif

#include "testbench/circuit/bench_circuit.h"
#include "testbench/bench_codes.h"
#include "testbench/report/measure_csv.h"
#include "testbench/report/gtkw_file.h"
#include "testbench/report/pin_toggles.h"
#include "testbench/report/report_folder.h"
#include "testbench/report/report_marks.h"
#include "velmo/library_log.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

namespace {

// Prints the parts' messages and slot calls as they happen, in time order,
// and hands each message to the checks that read the log. A bus master's
// line carries the time its transaction began but comes when it ends: from
// its start on, later lines wait for it. What a part writes is shown with
// its control characters escaped, so that no part can print a line of its
// own making (a verdict, a closing line).
class Reporter final : public PartObserver {
public:
    // The reporter keeps references to the kernel and the bench, so both must outlive it; the
    // callers declare the circuit first for this. `report` may be null, in which case nothing is
    // gathered for a report.
    Reporter(std::ostream& out, const Kernel& kernel, const BenchFile& bench, report::BenchReport* report)
        : out_(out), kernel_(kernel), bench_(bench), report_(report) {}

    // The log checks get the text as the part wrote it, while the printed line gets the escaped
    // form, so a pattern is matched against the raw message.
    void partMessage(const BenchPart& part, Kind kind, const std::string& text) override {
        print(kernel_.now(), formatTime(kernel_.now()) + ": " + part.name() + ": " + logSafeText(text));
        hear({kernel_.now(), part.name(), text});
        if (kind == Kind::Warning) ++warnings;
    }
    // At the script's own line when the part has a script file, else at
    // the part's bench line.
    void partError(const BenchPart& part, const Diagnostic& error) override {
        // Works on a copy, because the log checks below need the diagnostic as it came, without
        // the new place and the added part name and time.
        Diagnostic e = error;
        e.id = DiagnosticId::RunError;
        const std::string when = " (" + part.name() + " at " + formatTime(kernel_.now()) + ")";
        if (part.scriptFile().empty()) {
            bench_.placeAt(e, part.benchLine());
            e.text = (error.line >= 0 ? "HDL script line " + std::to_string(error.line) + ": " : "") + error.text + when;
        } else {
            e.file = part.scriptFile();
            e.text += when;
        }
        print(kernel_.now(), logSafeText(compilerLine(e)));
        // Log checks read the simulator's log, where the line is the library's.
        hear({kernel_.now(), part.name(), libraryErrorLine(error)});
        // Kept for runBench, which adds these to the outcome after the run. They are already
        // printed here and must not be printed again there.
        errors.push_back(std::move(e));
    }
    // Traces are printed but not passed to hear(), so log checks do not see them and they take no
    // room in the report's log.
    void partTrace(const BenchPart& part, const std::string& call) override {
        print(kernel_.now(), formatTime(kernel_.now()) + ": trace " + part.name() + ": " + logSafeText(call));
    }
    // Holds one start time per element; opening the same element again replaces the earlier time.
    void elementOpen(Picoseconds at, const std::string& element) override { open_[element] = at; }
    // The element has nothing in progress any more. The empty line adds no output but lets go
    // whatever waited for this element alone.
    void elementIdle(const std::string& element) override {
        open_.erase(element);
        print(kEndOfTime, {});
    }
    // A message stamped with the start of the open transaction ends it; one with another time
    // leaves it open. The entry is erased before printing, otherwise the element would hold back
    // its own line.
    void elementMessage(Picoseconds at, const std::string& element, const std::string& text) override {
        const auto open = open_.find(element);
        if (open != open_.end() && open->second == at) open_.erase(open);
        print(at, formatTime(at) + ": " + element + ": " + text);
        hear({at, element, text});
    }
    // A warning of the run itself (drivers that fight), in time order.
    void runWarning(Picoseconds at, const std::string& line) {
        print(at, line);
        ++warnings;
    }
    // The run is over: what still waits goes out.
    void finish() {
        // With nothing open there is no horizon, so the print below empties the whole queue, even
        // for a transaction that never ended.
        open_.clear();
        print(kEndOfTime, {});
    }

    std::vector<BenchCheck*> logReaders;
    std::vector<Diagnostic> errors;   // the parts'
    int warnings = 0;   // in the run: parts' warnings and drivers that fight

private:
    // To the log checks, and the first lines of the run to the report's
    // log dots.
    void hear(const LogEntry& entry) {
        // Checks hear an entry at once, even when its printed line is held back. They therefore
        // get entries in order of arrival, and a bus master's entry can carry an earlier time than
        // the one before it.
        for (BenchCheck* check : logReaders) check->logged(entry);
        if (report_ == nullptr) return;
        // The stored entries stop at kMaxLogMarks, but logLines goes on counting, so the report
        // can tell how many lines there were in all.
        if (report_->log.size() < report::kMaxLogMarks) report_->log.push_back({entry.time, entry.part, entry.text});
        ++report_->logLines;
    }

    // `line` now, or once no open transaction began before `at`; empty
    // `line`: only what may go.
    void print(Picoseconds at, const std::string& line) {
        // The direct way out needs both to be empty: a line printed past a non-empty queue could
        // overtake earlier ones.
        if (open_.empty() && held_.empty()) {
            if (!line.empty()) out_ << line << '\n';
            return;
        }
        if (!line.empty()) held_.emplace(at, line);
        // The horizon is the earliest start among open transactions; held lines before it can go.
        // With transactions open since 100ns and 120ns, a line at 110ns waits. When the first
        // reports, the horizon becomes 120ns: the lines at 100ns and 110ns go out and one at 130ns
        // stays.
        Picoseconds horizon = kEndOfTime;
        for (const auto& entry : open_) horizon = std::min(horizon, entry.second);
        // lower_bound leaves a line stamped exactly at the horizon in the queue, since the open
        // transaction may still report at that same time.
        auto end = open_.empty() ? held_.end() : held_.lower_bound(horizon);
        for (auto it = held_.begin(); it != end; ++it) out_ << it->second << '\n';
        held_.erase(held_.begin(), end);
    }

    std::ostream& out_;
    const Kernel& kernel_;
    const BenchFile& bench_;
    report::BenchReport* report_;
    std::map<std::string, Picoseconds> open_;        // element -> when its open transaction began
    // A multimap keeps lines of equal time in the order they arrived.
    std::multimap<Picoseconds, std::string> held_;   // lines waiting for one, by time
};

// Makes a run error for a file as a whole; callers that know the bench line add it with placeAt.
Diagnostic benchError(const std::string& file, const char* code, std::string text) {
    Diagnostic d;
    d.id = DiagnosticId::RunError;
    d.file = file;
    d.code = code;
    d.text = std::move(text);
    return d;
}

// "velmo: 12.5us of 100us" on a terminal, once the run has taken a second.
struct Progress {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    Picoseconds stop = 0;
    bool shown = false;

    // A static function with a context pointer, as the kernel's callback takes it. The trailing
    // spaces cover leftovers when the new text is shorter than the last.
    static void report(void* context, Picoseconds now) {
        auto* p = static_cast<Progress*>(context);
        if (std::chrono::steady_clock::now() - p->started < std::chrono::seconds(1)) return;
        std::fprintf(stderr, "\rvelmo: %s of %s   ", formatTime(now).c_str(), formatTime(p->stop).c_str());
        std::fflush(stderr);
        p->shown = true;
    }
    // Wipes the progress text from the terminal line, and writes nothing if none was shown, so
    // that redirected output gets no escape codes.
    void clear() const {
        if (shown) std::fputs("\r\033[K", stderr);
    }
};

}  // namespace

// A failed check reads "FILE:LINE: FAIL: ...", without the line number when it is negative; other
// problems take the usual compiler form. The code of the diagnostic decides, not its id.
std::string problemLine(const Diagnostic& problem) {
    if (problem.code == bench_code::kCheckFailed)
        return problem.file + (problem.line >= 0 ? ":" + std::to_string(problem.line) : std::string()) + ": FAIL: " +
               problem.text;
    return compilerLine(problem);
}

// Setup notes, build errors and build warnings are printed as in a run, but the kernel is not
// started and no output file is opened. The circuit is dropped on return.
BenchOutcome checkBench(const BenchFile& bench, const ModelLibrary& library, std::ostream& out) {
    BenchOutcome outcome;
    BenchCircuit circuit;
    Reporter reporter(out, circuit.kernel, bench, nullptr);
    for (const Diagnostic& note : bench.notes) out << compilerLine(note) << '\n';
    Diagnostic error;
    if (!buildCircuit(bench, library, reporter, circuit, error)) {
        out << problemLine(error) << '\n';
        outcome.problems.push_back(std::move(error));
        outcome.status = BenchOutcome::Status::SetupError;
        return outcome;
    }
    for (const Diagnostic& w : circuit.warnings) out << compilerLine(w) << '\n';
    return outcome;
}

BenchOutcome runBench(const BenchFile& bench, const ModelLibrary& library, const BenchOptions& options,
                      std::ostream& out) {
    BenchOutcome outcome;
    BenchCircuit circuit;
    // Must be set before buildCircuit, as the VCD writer below takes its signals from the built
    // circuit.
    circuit.wantSignals = !options.vcdPath.empty();
    Reporter reporter(out, circuit.kernel, bench, options.report);
    reporter.tracing = options.trace;
    for (const Diagnostic& note : bench.notes) out << compilerLine(note) << '\n';
    // Prints a problem and records it, in that order because the record moves it away. It does not
    // touch `failed` or the counts; each caller does that itself.
    auto problem = [&](Diagnostic d) {
        out << problemLine(d) << '\n';
        outcome.problems.push_back(std::move(d));
    };
    // For trouble before the run starts: the message goes to the separate stream if the caller
    // gave one, and the returned outcome is handed straight back by runBench. Files already open
    // must be closed first.
    auto setupError = [&](Diagnostic d) {
        (options.setupErrors != nullptr ? *options.setupErrors : out) << problemLine(d) << '\n';
        outcome.problems.push_back(std::move(d));
        outcome.status = BenchOutcome::Status::SetupError;
        return outcome;
    };
    Diagnostic error;
    if (!buildCircuit(bench, library, reporter, circuit, error)) return setupError(std::move(error));
    for (const Diagnostic& w : circuit.warnings) out << compilerLine(w) << '\n';
    for (const auto& check : circuit.checks)
        if (check->readsLog()) reporter.logReaders.push_back(check.get());
    // Reports a fight when it happens and counts it as a warning, which matters under --strict.
    // The totals per net follow after the run.
    circuit.fights.onFight = [&](const DriveFight& f) {
        reporter.runWarning(f.first, formatTime(f.first) + ": warning: drivers fight on " +
                                         circuit.kernel.netName(f.net) + ": " + f.drivers);
    };

    std::FILE* vcdFile = nullptr;
    std::unique_ptr<VcdWriter> vcd;
    Picoseconds timescale = 0;
    if (!options.vcdPath.empty()) {
        vcdFile = std::fopen(options.vcdPath.c_str(), "wb");
        if (vcdFile == nullptr)
            return setupError(benchError(options.vcdPath, bench_code::kUnwritableOutput, "cannot write the VCD file"));
        // The option wins over the bench's own timescale; if neither is above zero, one is chosen
        // from the times written in the bench.
        timescale = options.timescale > 0 ? options.timescale
                                      : bench.timescale > 0 ? bench.timescale
                                                            : VcdWriter::chooseTimescale(bench.timesWritten);
        vcd = std::make_unique<VcdWriter>(vcdFile, timescale, circuit.signals, circuit.kernel);
    }

    std::FILE* csvFile = nullptr;
    // An AC sweep beside a transient has a file of its own.
    const std::string acCsvPath =
        !options.csvPath.empty() && bench.ac.line != 0 && bench.tranLine != 0 ? acCsvPathBeside(options.csvPath) : "";
    std::FILE* acCsvFile = nullptr;
    // A bench with no analogue half has only its .meas results for --csv.
    if (!options.csvPath.empty() && (circuit.analogue || !circuit.measures)) {
        // Without an analogue half the pointer stays null on purpose, which leads to the "no
        // analogue signals" error below. A digital bench with .meas lines does not enter this
        // block; its results are written after the run.
        csvFile = circuit.analogue ? std::fopen(options.csvPath.c_str(), "wb") : nullptr;
        if (csvFile != nullptr && !acCsvPath.empty()) acCsvFile = std::fopen(acCsvPath.c_str(), "wb");
        if (csvFile == nullptr || (!acCsvPath.empty() && acCsvFile == nullptr)) {
            const std::string unwritable = csvFile == nullptr ? options.csvPath : acCsvPath;
            if (csvFile != nullptr) std::fclose(csvFile);
            if (vcdFile != nullptr) std::fclose(vcdFile);
            return setupError(benchError(unwritable, bench_code::kUnwritableOutput,
                                         circuit.analogue ? "cannot write the CSV file"
                                                          : "the bench has no analogue signals for --csv"));
        }
    }

    for (auto& part : circuit.parts) part->setupDigital();
    PinToggles toggles;
    // Watching has to begin before the run, or early pin changes would be missed.
    if (options.report != nullptr) toggles.watch(circuit.kernel, circuit.parts);

    Progress progress;
    progress.stop = bench.stop;
    // Descriptor 2 is stderr, the stream the progress text goes to. The kernel keeps a pointer to
    // the local `progress`, which lives until runBench returns.
    if (options.progress && velmoIsTerminal(2)) circuit.kernel.onProgress(&Progress::report, &progress);
    bool failed = false;
    RunEnd end = RunEnd::Finished;
    if (circuit.analogue) {
        const bool tran = bench.tranLine != 0;
        // The operating point gets the CSV file only when it is the sole analysis. With .op, .ac
        // and .tran together, .op gets none, .ac writes to acCsvPath and .tran to the path given.
        // A failure skips the analyses after it.
        if (bench.opLine != 0 && !circuit.analogue->runOperatingPoint(bench, tran || bench.ac.line ? nullptr : csvFile, out))
            failed = true;
        if (!failed && bench.ac.line != 0 && !circuit.analogue->runAc(bench, tran ? acCsvFile : csvFile, out))
            failed = true;
        if (!failed && tran) end = circuit.analogue->runTransient(bench, vcd.get(), csvFile, out);
        if (failed) end = RunEnd::Stopped;
    } else {
        end = circuit.kernel.run(bench.stop);
    }
    // Must come before the verdicts, so that lines still held appear above them.
    reporter.finish();
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (csvFile != nullptr && (std::fclose(csvFile) != 0)) {
        problem(benchError(options.csvPath, bench_code::kUnwritableOutput, "writing the CSV file failed"));
        failed = true;
    }
    if (acCsvFile != nullptr && (std::fclose(acCsvFile) != 0)) {
        problem(benchError(acCsvPath, bench_code::kUnwritableOutput, "writing the CSV file failed"));
        failed = true;
    }
    progress.clear();
    // `reached` is the time up to which results count. A negative stop gives 0, and a run that
    // ended early replaces it with the kernel's time below.
    Picoseconds reached = bench.stop < 0 ? 0 : bench.stop;
    if (end == RunEnd::Stopped) {
        reached = circuit.kernel.now();
        failed = true;
    }
    if (end == RunEnd::Unsettled) {
        reached = circuit.kernel.now();
        const std::string nets = stillChangingText(circuit.kernel, circuit.parts);
        problem(benchError(bench.path, bench_code::kRunStopped,
                           "the circuit does not settle at " + formatTime(reached) + ": still changing after " +
                               std::to_string(circuit.kernel.delta()) + " delta cycles" +
                               (nets.empty() ? std::string()
                                             : "; the nets that kept changing, with the parts on them: " + nets)));
        failed = true;
    } else if (end == RunEnd::TooManyEvents) {
        // The message spells the limit out, so changing the constant without the text breaks the
        // build.
        static_assert(Kernel::kMaxEvents == 1000000000, "the message names the limit");
        reached = circuit.kernel.now();
        problem(benchError(bench.path, bench_code::kRunStopped,
                           "the run stops at " + formatTime(reached) + ": it has taken 1,000,000,000 events, the most "
                           "a bench may; shorten .tran, or slow the clocks or the part's timers"));
        failed = true;
    }
    if (vcd) {
        // Closes the dump at the time reached; failed() is read afterwards so that it covers this
        // last write too.
        vcd->finish(reached);
        const bool vcdFailed = vcd->failed();
        std::fclose(vcdFile);
        if (vcdFailed) {
            problem(benchError(options.vcdPath, bench_code::kUnwritableOutput, "writing the VCD file failed"));
            failed = true;
        }
        if (vcd->roundedChanges() > 0)
            std::fprintf(stderr, "velmo: note: the VCD's %s timescale rounds %ld changes down; choose a finer one "
                                 "with --timescale or .timescale\n",
                         VcdWriter::timescaleText(timescale).c_str(),
                         vcd->roundedChanges());
    }

    for (const DriveFight& f : circuit.fights.fights()) {
        const uint32_t times = circuit.kernel.fights(f.net);
        out << bench.path << ": warning: the drivers of " << circuit.kernel.netName(f.net) << " fought "
            << (times == 1 ? std::string("once") : std::to_string(times) + " times") << ", first at "
            << formatTime(f.first) << '\n';
    }
    // The measurements first, as ngspice prints them after the analysis.
    if (circuit.measures && end != RunEnd::Stopped) {
        // report() appends to the same list, so the index marks where the new problems begin.
        // Those are printed here and recorded as checks without a result; earlier ones were
        // printed already.
        const size_t before = outcome.problems.size();
        outcome.failed += circuit.measures->report(bench, out, outcome.problems, outcome.measures);
        for (size_t k = before; k < outcome.problems.size(); ++k) {
            const Diagnostic& d = outcome.problems[k];
            out << problemLine(d) << '\n';
            outcome.checks.push_back({d.file, d.line, false, d.text, "a result", "none"});
        }
        if (!options.csvPath.empty() && !writeMeasureCsv(measureCsvPath(options.csvPath), outcome.measures)) {
            problem(benchError(measureCsvPath(options.csvPath), bench_code::kUnwritableOutput,
                               "cannot write the CSV file of the .meas results"));
            failed = true;
        }
    }
    // Finds the bench line behind a check, for its mark. The pointers lead into `bench`, and if
    // two entries share a line the first is kept. A check without an entry still gets a verdict,
    // but no mark.
    std::unordered_map<int, const CheckLine*> checkLines;
    for (const CheckLine& c : bench.all<CheckLine>()) checkLines.emplace(c.line, &c);
    std::vector<report::CheckMark> marks;
    for (const auto& check : circuit.checks) {
        // Judged at the time reached, not the planned stop, so a run that was cut short is
        // measured by what it really covered.
        const CheckVerdict v = check->verdict(reached);
        if (const auto found = checkLines.find(check->line); found != checkLines.end())
            marks.push_back(checkMark(bench, *found->second, v, reached));
        const LinePlace at = bench.placeOf(check->line);
        outcome.checks.push_back({at.file, at.line, v.passed, v.what, v.expected, v.actual});
        if (v.passed) {
            out << bench.where(check->line) << ": pass: " << v.what << '\n';
            ++outcome.passed;
        } else {
            Diagnostic d = benchError(bench.path, bench_code::kCheckFailed,
                                      v.what + ": expected " + v.expected + ", got " + v.actual);
            bench.placeAt(d, check->line);
            problem(std::move(d));
            ++outcome.failed;
        }
    }
    // Comes after the checks because the save file shows their marks, and before the report below,
    // which moves the marks away.
    if (vcd && !writeGtkwSave(options.vcdPath, reached, marks)) {
        problem(benchError(report::gtkwPathFor(options.vcdPath), bench_code::kUnwritableOutput,
                           "cannot write the GTKWave save file"));
        failed = true;
    }
    if (options.report != nullptr) {
        options.report->stop = reached;
        options.report->checks = std::move(marks);
        options.report->untoggled = toggles.untoggled(circuit.kernel, circuit.parts);
    }
    // Adds one failure however many warnings there were: three warnings give one problem that says
    // "3 times".
    if (options.strict && reporter.warnings > 0) {
        problem(benchError(bench.path, bench_code::kCheckFailed,
                           "--strict: the run warned " + std::to_string(reporter.warnings) +
                               (reporter.warnings == 1 ? " time" : " times")));
        ++outcome.failed;
    }
    // A part that stopped with an error is a failure of the bench as much
    // as a failed check is.
    outcome.partErrors = static_cast<int>(reporter.errors.size());
    // Inserted directly instead of through problem(), since the reporter printed them during the
    // run.
    outcome.problems.insert(outcome.problems.end(), reporter.errors.begin(), reporter.errors.end());
    // Counts checks, measurements, part errors and the strict failure. Trouble held in `failed`,
    // such as a CSV file that could not be written, is seen in the status and the problems
    // instead.
    out << outcome.passed << " passed, " << outcome.failed + outcome.partErrors << " failed\n";
    // Part errors take precedence: a bench with both a part error and a failed check is Errored,
    // not Failed.
    outcome.status = outcome.partErrors > 0                ? BenchOutcome::Status::Errored
                     : failed || outcome.failed > 0         ? BenchOutcome::Status::Failed
                                                            : BenchOutcome::Status::Passed;
    return outcome;
}

}  // namespace velmo::testbench
