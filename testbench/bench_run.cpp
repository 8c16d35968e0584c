#include "testbench/bench_run.h"

#include <chrono>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define velmoIsTerminal(fd) _isatty(fd)
#else
#include <unistd.h>
#define velmoIsTerminal(fd) isatty(fd)
#endif

#include "program/value.h"
#include "testbench/bench_circuit.h"

namespace velmo::testbench {

namespace {

// Prints the parts' messages and slot calls as they happen, and keeps the
// messages for the log checks.
class Reporter final : public PartObserver {
public:
    Reporter(std::ostream& out, const Kernel& kernel) : out_(out), kernel_(kernel) {}

    void partMessage(const BenchPart& part, Kind kind, const std::string& text) override {
        out_ << formatTime(kernel_.now()) << ": " << part.name() << ": " << text << '\n';
        log.push_back({kernel_.now(), part.name(), text});
        if (kind == Kind::Error) partError = true;
        if (kind == Kind::Warning) ++warnings;
    }
    void partTrace(const BenchPart& part, const std::string& call) override {
        out_ << formatTime(kernel_.now()) << ": trace " << part.name() << ": " << call << '\n';
    }
    void elementMessage(Picoseconds at, const std::string& element, const std::string& text) override {
        out_ << formatTime(at) << ": " << element << ": " << text << '\n';
        log.push_back({at, element, text});
    }

    std::vector<LogEntry> log;
    bool partError = false;
    int warnings = 0;   // in the run: parts' warnings and drivers that fight

private:
    std::ostream& out_;
    const Kernel& kernel_;
};

// "velmo: 12.5us of 100us" on a terminal, once the run has taken a second.
struct Progress {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    Picoseconds stop = 0;
    bool shown = false;

    static void report(void* context, Picoseconds now) {
        auto* p = static_cast<Progress*>(context);
        if (std::chrono::steady_clock::now() - p->started < std::chrono::seconds(1)) return;
        std::fprintf(stderr, "\rvelmo: %s of %s   ", formatTime(now).c_str(), formatTime(p->stop).c_str());
        std::fflush(stderr);
        p->shown = true;
    }
    void clear() const {
        if (shown) std::fputs("\r\033[K", stderr);
    }
};

}  // namespace

std::string formatTime(Picoseconds ps) {
    static const std::pair<double, const char*> units[] = {{1e12, "s"}, {1e9, "ms"}, {1e6, "us"}, {1e3, "ns"}};
    if (ps == 0) return "0s";
    for (const auto& [size, unit] : units)
        if (ps >= size || -ps >= size) return formatNumber(static_cast<double>(ps) / size) + unit;
    return std::to_string(ps) + "ps";
}

BenchOutcome runBench(const BenchFile& bench, const ModelLibrary& library, const BenchOptions& options,
                      std::ostream& out) {
    BenchOutcome outcome;
    BenchCircuit circuit;
    circuit.wantSignals = !options.vcdPath.empty();
    Reporter reporter(out, circuit.kernel);
    reporter.tracing = options.trace;
    std::string error;
    if (!buildCircuit(bench, library, reporter, circuit, error)) {
        out << error << '\n';
        outcome.status = BenchOutcome::Status::SetupError;
        return outcome;
    }
    for (const std::string& w : circuit.warnings) out << w << '\n';
    circuit.fights.onFight = [&](const DriveFight& f) {
        out << formatTime(f.first) << ": warning: drivers fight on " << circuit.kernel.netName(f.net) << ": "
            << f.drivers << '\n';
        ++reporter.warnings;
    };

    std::FILE* vcdFile = nullptr;
    std::unique_ptr<VcdWriter> vcd;
    Picoseconds timescale = 0;
    if (!options.vcdPath.empty()) {
        vcdFile = std::fopen(options.vcdPath.c_str(), "wb");
        if (vcdFile == nullptr) {
            out << options.vcdPath << ": error: cannot write the VCD file\n";
            outcome.status = BenchOutcome::Status::SetupError;
            return outcome;
        }
        timescale = options.timescale > 0 ? options.timescale
                                      : bench.timescale > 0 ? bench.timescale
                                                            : VcdWriter::chooseTimescale(bench.timesWritten);
        vcd = std::make_unique<VcdWriter>(vcdFile, timescale, circuit.signals, circuit.kernel);
    }

    std::FILE* csvFile = nullptr;
    if (!options.csvPath.empty()) {
        csvFile = circuit.analogue ? std::fopen(options.csvPath.c_str(), "wb") : nullptr;
        if (csvFile == nullptr) {
            out << options.csvPath << (circuit.analogue ? ": error: cannot write the CSV file\n"
                                                        : ": error: the bench has no analogue signals for --csv\n");
            outcome.status = BenchOutcome::Status::SetupError;
            if (vcdFile != nullptr) std::fclose(vcdFile);
            return outcome;
        }
    }

    for (auto& part : circuit.parts) part->setupDigital();

    Progress progress;
    progress.stop = bench.stop;
    if (options.progress && velmoIsTerminal(2)) circuit.kernel.onProgress(&Progress::report, &progress);
    bool failed = false;
    RunEnd end = RunEnd::Finished;
    if (circuit.analogue) {
        const bool tran = bench.tranLine != 0;
        if (bench.opLine != 0 && !circuit.analogue->runOperatingPoint(bench, tran || bench.ac.line ? nullptr : csvFile, out))
            failed = true;
        if (!failed && bench.ac.line != 0 && !circuit.analogue->runAc(bench, tran ? nullptr : csvFile, out))
            failed = true;
        if (!failed && tran) end = circuit.analogue->runTransient(bench, vcd.get(), csvFile, out);
        if (failed) end = RunEnd::Stopped;
    } else {
        end = circuit.kernel.run(bench.stop);
    }
    if (csvFile != nullptr && (std::fclose(csvFile) != 0)) {
        out << options.csvPath << ": error: writing the CSV file failed\n";
        failed = true;
    }
    progress.clear();
    Picoseconds reached = bench.stop < 0 ? 0 : bench.stop;
    if (end == RunEnd::Stopped) {
        reached = circuit.kernel.now();
        failed = true;
    }
    if (end == RunEnd::Unsettled) {
        reached = circuit.kernel.now();
        const std::string nets = stillChangingText(circuit.kernel, circuit.parts);
        out << bench.path << ": error: the circuit does not settle at " << formatTime(reached)
            << ": still changing after " << circuit.kernel.delta() << " delta cycles"
            << (nets.empty() ? std::string() : "; the nets that kept changing, with the parts on them: " + nets)
            << '\n';
        failed = true;
    } else if (end == RunEnd::TooManyEvents) {
        static_assert(Kernel::kMaxEvents == 1000000000, "the message names the limit");
        reached = circuit.kernel.now();
        out << bench.path << ": error: the run stops at " << formatTime(reached) << ": it has taken "
            << "1,000,000,000 events, the most a bench may; shorten .tran, or slow the clocks or the part's timers\n";
        failed = true;
    }
    if (vcd) {
        vcd->finish(reached);
        const bool vcdFailed = vcd->failed();
        std::fclose(vcdFile);
        if (vcdFailed) {
            out << options.vcdPath << ": error: writing the VCD file failed\n";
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
    for (const auto& check : circuit.checks) {
        const CheckVerdict v = check->verdict(reporter.log, reached);
        out << bench.path << ':' << check->line << ": ";
        if (v.passed) {
            out << "pass: " << v.what << '\n';
            ++outcome.passed;
        } else {
            out << "FAIL: " << v.what << ": expected " << v.expected << ", got " << v.actual << '\n';
            ++outcome.failed;
        }
    }
    if (options.strict && reporter.warnings > 0) {
        out << bench.path << ": FAIL: --strict: the run warned " << reporter.warnings
            << (reporter.warnings == 1 ? " time\n" : " times\n");
        ++outcome.failed;
    }
    out << outcome.passed << " passed, " << outcome.failed << " failed\n";
    outcome.partError = reporter.partError;
    outcome.status = failed || outcome.failed > 0 || outcome.partError ? BenchOutcome::Status::Failed
                                                                       : BenchOutcome::Status::Passed;
    return outcome;
}

}  // namespace velmo::testbench
