// velmo run FILE: runs a bench file (.cir, .sp, .spice, .bench) on the test
// bench, or a plain script as a bench of one part with nothing connected.
//
// A bench loads the model library and plays each part through the
// simulator's slots; see testbench/bench_run.h for what it prints. A plain
// script is played the same way, alone (see testbench/unconnected_part.h):
// part properties come from --prop, the run goes on up to and including
// --until, and a script with NODE pins is loaded and accepted at every
// --step. Each log line is printed behind its simulation time, and with
// --drives each pin drive too.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testbench/circuit/analogue_bench.h"
#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/file/expression.h"
#include "testbench/circuit/part_script.h"
#include "testbench/bench_codes.h"
#include "testbench/unconnected_part.h"
#include "testbench/report/gtkw_file.h"
#include "testbench/report/coverage_run.h"
#include "testbench/report/report_folder.h"
#include "testbench/lines/step_lines.h"
#include "testbench/file/text_file.h"
#include "testbench/report/vcd_writer.h"
#include "tools/commands.h"
#include "tools/model_library_option.h"
#include "velmo/instant_callbacks.h"
#include "velmo/library_log.h"
#include "velmo/script_analysis.h"
#include "velmo/script_text.h"

namespace velmo::tool {

namespace {

struct RunOptions {
    std::string file;
    // Plain scripts
    std::vector<std::string> properties;   // NAME=VALUE
    std::string until = "1";
    std::string step = "1u";
    bool drives = false;
    uint64_t maxEvents = testbench::Kernel::kMaxEvents;
    // Benches
    std::string vcd;
    std::string csv;
    std::string timescale;
    std::string library;
    std::string report;
    std::string coverage;                 // --coverage FILE: the lcov tracefile
    std::vector<std::string> sets;         // --set NAME=VALUE: bench parameters
    std::string plot;
    std::vector<std::string> plotNets;
    bool trace = false;
    bool strict = false;
};

using testbench::formatTime;

// A time the user gave, to the nearest picosecond.
int64_t roundToPicoseconds(double seconds) { return saturatedInt64(std::round(seconds * 1e12)); }

bool parseTime(const std::string& text, double& seconds) {
    double value = 0;
    if (text.empty() || readScriptNumber(text.c_str(), value) != text.size()) return false;
    seconds = value;
    return true;
}

bool parseProperties(const std::vector<std::string>& items, std::map<std::string, std::string>& properties) {
    for (const std::string& item : items) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::cerr << "velmo run: --prop wants NAME=VALUE, not '" << item << "'\n";
            return false;
        }
        properties[item.substr(0, equals)] = item.substr(equals + 1);
    }
    return true;
}

// A bad property value stops the boot with the simulator's message, which
// has no line of its own: the note gives the line that declares the
// variable reading that property. The values are read here as the boot
// reads them, in the order it does, so the note is found from the script
// and the properties, not from the message.
std::string badPropertyNote(const ScriptInterface& interface, const std::map<std::string, std::string>& properties) {
    for (const ScriptInterface::Property& p : interface.properties) {
        if (p.variable.empty()) continue;
        const auto found = properties.find(p.name);
        double value = 0;
        if (found == properties.end() || found->second.empty() || found->second[0] == '<' ||
            readPropertyNumber(found->second, PropertyNumber::Variable, value))
            continue;
        return "note: line " + std::to_string(p.line) + ": " + p.variable + " is declared here and reads property " +
               p.name;
    }
    return {};
}

// The simulator's pin state codes of the drives a script makes with a
// drive-strength constant, by drive code (0 strong low .. 4 weak high); an
// ordinary number drives through driveLevel (5 low, 6 high).
constexpr int kStateOfDriveCode[] = {13, 15, 2, 5, 7};

// What velmo run prints of the part, as it happens: "TIME: TEXT" for each
// line it logs (control characters escaped, so that no line a script
// prints can pass for one of velmo's own), its warnings and its error as
// the library writes them to the simulator's log, and with --drives each
// pin drive as "TIME: drive PIN CODE".
class ScriptPrinter final : public testbench::PartObserver {
public:
    ScriptPrinter(bool drives, std::string propertyNote) : propertyNote_(std::move(propertyNote)) {
        hearingDrives = drives;
    }

    void partMessage(const testbench::BenchPart& part, Kind kind, const std::string& text) override {
        if (kind == Kind::Warning) std::cout << text << '\n';
        else std::cout << formatTime(part.kernel().now()) << ": " << logSafeText(text) << '\n';
    }
    void partError(const testbench::BenchPart& part, const Diagnostic& error) override {
        errored = true;
        // The bench saw the clock stand still itself; the run says so below.
        if (part.clockStoodStillAt() >= 0) return;
        std::cout << libraryErrorLine(error) << '\n';
        // Only a boot reads the properties: the part's first call, at 0.
        if (!propertyNote_.empty() && part.kernel().now() == 0 && part.digitalCalls() <= 1)
            std::cout << propertyNote_ << '\n';
    }
    void partTrace(const testbench::BenchPart&, const std::string&) override {}
    void pinDriven(const testbench::BenchPin& pin, int64_t timePs, bool byLevel, int value) override {
        int code = byLevel ? (value != 0 ? 6 : 5) : -1;
        for (int c = 0; !byLevel && c < static_cast<int>(std::size(kStateOfDriveCode)); ++c)
            if (kStateOfDriveCode[c] == value) code = c;
        std::cout << formatTime(timePs) << ": drive " << pin.name() << ' ' << code << '\n';
    }

    bool errored = false;

private:
    std::string propertyNote_;
};

int runScript(const RunOptions& options) {
    std::string source, unreadable;
    if (!testbench::readTextFile(options.file, source, unreadable)) {
        std::cerr << "velmo: cannot read " << options.file << ": " << unreadable << '\n';
        return 2;
    }
    double until = 0, step = 0;
    if (!parseTime(options.until, until) || until < 0) {
        std::cerr << "velmo run: --until wants a time such as 10m, not '" << options.until << "'\n";
        return 2;
    }
    if (!parseTime(options.step, step) || roundToPicoseconds(step) < 1) {
        std::cerr << "velmo run: --step wants a positive time such as 1u, not '" << options.step << "'\n";
        return 2;
    }
    testbench::UnconnectedSettings run;
    run.script = options.file;
    // Inclusive, and to the nearest picosecond: --until 30u runs the
    // callbacks due at 30 us.
    run.until = roundToPicoseconds(until);
    run.step = roundToPicoseconds(step);
    run.maxCallbacks = options.maxEvents;
    if (!parseProperties(options.properties, run.properties)) return 2;

    // What the part asks of its host, from the same compile the library makes.
    const ScriptAnalysis analysis = analyzeScript(source);
    for (const auto& property : run.properties) {
        const std::string& name = property.first;
        const bool read = std::any_of(analysis.interface.properties.begin(), analysis.interface.properties.end(),
                                      [&](const ScriptInterface::Property& p) { return p.name == name; });
        if (analysis.compiled && !read && !testbench::isModelProperty(name))
            std::cerr << "velmo run: warning: the script reads no property " << name << '\n';
    }

    testbench::ModelLibrary library;
    std::string error;
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo run: " << error << '\n';
        return 2;
    }
    ScriptPrinter printer(options.drives, badPropertyNote(analysis.interface, run.properties));
    const testbench::UnconnectedEnd end = testbench::runUnconnected(run, library, printer);
    using Kind = testbench::UnconnectedEnd::Kind;
    switch (end.kind) {
    case Kind::Reached: return printer.errored ? 1 : 0;
    case Kind::SetupError:
        if (end.error.code == testbench::bench_code::kScriptError) {
            std::cout << scriptErrorLine(messageText(end.error)) << '\n';
            return 1;
        }
        std::cerr << "velmo run: " << end.error.text << '\n';
        return 2;
    case Kind::ClockStandsStill:
        std::cout << std::flush;
        std::cerr << "velmo run: the clock stands still at " << formatTime(end.at) << ": "
                  << kMaxCallbacksAtOneInstant << " callbacks in a row came due there\n";
        return 1;
    case Kind::CallbacksRanOut:
        std::cout << std::flush;
        std::cerr << "velmo run: the run stops at " << formatTime(end.at) << ": it has taken " << options.maxEvents
                  << " callbacks, the most it may (--max-events); shorten --until, or slow the part's timers\n";
        return 1;
    case Kind::TooManyTimepoints:
        static_assert(testbench::AnalogueBench::kMaxTimepoints == 10000000, "the message names the limit");
        std::cout << std::flush;
        std::cerr << "velmo run: the run stops at " << formatTime(end.at)
                  << ": it has taken 10,000,000 timepoints, the most a bench may; shorten --until, or lengthen "
                     "--step\n";
        return 1;
    }
    return 1;
}

int runBenchFile(const RunOptions& options) {
    testbench::BenchFile bench;
    std::string error;
    std::map<std::string, double> overrides;
    for (const std::string& set : options.sets) {
        const size_t equals = set.find('=');
        double value = 0;
        std::string why;
        if (equals == std::string::npos || equals == 0 ||
            !testbench::evaluateExpression(set.substr(equals + 1), [](const std::string&, double&) { return false; },
                                           value, why)) {
            std::cerr << "velmo run: --set wants NAME=VALUE with a number, e.g. --set tpd=20n, not '" << set << "'"
                      << (why.empty() ? "" : ": " + why) << '\n';
            return 2;
        }
        overrides[set.substr(0, equals)] = value;
    }
    Diagnostic unread;
    if (!testbench::readBench(options.file, bench, unread, overrides)) {
        std::cerr << compilerLine(unread) << '\n';
        return 2;
    }
    testbench::BenchOptions run;
    run.vcdPath = options.vcd;
    run.csvPath = options.csv;
    run.trace = options.trace;
    run.strict = options.strict;
    run.progress = true;
    run.setupErrors = &std::cerr;
    if (!options.timescale.empty()) {
        double seconds = 0;
        const int64_t ps = parseTime(options.timescale, seconds) ? roundToPicoseconds(seconds) : 0;
        if (!testbench::VcdWriter::isTimescale(ps)) {
            std::cerr << "velmo run: --timescale wants 1, 10 or 100 of ps, ns, us, ms, or 1s, not '"
                      << options.timescale << "'\n";
            return 2;
        }
        run.timescale = ps;
    }
    // The library counts coverage for --coverage, and for the report's
    // view of each script; it is told so before it is loaded.
    testbench::CoverageRun coverage;
    if (!coverage.start(options.coverage, options.report, error)) {
        std::cerr << "velmo run: " << error << '\n';
        return 2;
    }
    coverage.addScripts(testbench::scriptFiles(bench));
    std::vector<testbench::CoveredScript> covered;
    testbench::ModelLibrary library;
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo run: " << error << '\n';
        return 2;
    }
    // The report and the plot read the run back from its VCD: the one asked
    // for, else one in the report's folder, else a scratch file.
    testbench::report::BenchReport report;
    report.path = options.file;
    std::string scratchVcd;
    if (!options.report.empty() && !testbench::makeReportFolder(options.report, error)) {
        std::cerr << "velmo run: " << error << '\n';
        return 2;
    }
    if (!options.report.empty() || !options.plot.empty()) {
        run.report = &report;
        if (run.vcdPath.empty()) {
            run.vcdPath = !options.report.empty()
                              ? testbench::reportVcdPath(options.report, options.file, 0)
                              : scratchVcd = options.plot + ".vcd";
            run.timescale = testbench::kReportTimescale;
        }
    }
    const auto started = std::chrono::steady_clock::now();
    if (bench.sweep.line != 0) {
        const testbench::BenchOutcome outcome = testbench::runSteps(bench, overrides, library, run, std::cout, 0);
        std::cout.flush();
        if (!coverage.finish(library, covered, error)) {
            std::cerr << "velmo run: " << error << '\n';
            return 2;
        }
        return outcome.exitCode();
    }
    const testbench::BenchOutcome outcome = testbench::runBench(bench, library, run, std::cout);
    std::cout.flush();
    if (!coverage.finish(library, covered, error)) {
        std::cerr << "velmo run: " << error << '\n';
        return 2;
    }
    if (!options.report.empty()) {
        testbench::completeReport(report, bench, outcome,
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                                  run.vcdPath);
        if (!testbench::writeReportFolder(options.report, {report}, testbench::coverageViews(covered), "velmo run " + options.file, error)) {
            std::cerr << "velmo run: " << error << '\n';
            return 2;
        }
    }
    if (!options.plot.empty() && outcome.status != testbench::BenchOutcome::Status::SetupError) {
        report.stop = std::max<testbench::Picoseconds>(report.stop, 1);
        const bool plotted = testbench::writePlot(options.plot, report, bench, run.vcdPath, options.plotNets, error);
        if (!scratchVcd.empty()) {
            std::remove(scratchVcd.c_str());
            std::remove(testbench::report::gtkwPathFor(scratchVcd).c_str());
        }
        if (!plotted) {
            std::cerr << "velmo run: " << error << '\n';
            return 2;
        }
    }
    return outcome.exitCode();
}

int runFile(const RunOptions& options, const std::vector<std::string>& given) {
    const bool bench = testbench::isBenchPath(options.file);
    static const std::vector<const char*> scriptOnly = {"--prop", "--until", "--step", "--drives", "--max-events"};
    static const std::vector<const char*> benchOnly = {"--vcd", "--csv", "--timescale", "--trace", "--report",
                                                       "--plot", "--plot-nets", "--set", "--strict", "--coverage"};
    for (const std::string& g : given) {
        for (const char* o : bench ? scriptOnly : benchOnly) {
            if (g != o) continue;
            std::cerr << "velmo run: " << o
                      << (bench ? " is for plain scripts; a bench sets its parts and run time itself\n"
                                : " is for benches (.cir files); a plain script runs unconnected\n");
            return 2;
        }
    }
    return bench ? runBenchFile(options) : runScript(options);
}

}  // namespace

void addRunCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* cmd = app.add_subcommand(
        "run", "Run a bench file (.cir) on the test bench, or a script as a part with nothing connected");
    cmd->footer(
        "A bench (.cir, .sp, .spice, .bench) places parts from the model library, drives them with\n"
        "its stimuli and prints\n"
        "  TIME: PART: TEXT                      each line a part logs\n"
        "  FILE:LINE: pass: WHAT                 each check\n"
        "  FILE:LINE: FAIL: WHAT: expected E, got A\n"
        "  N passed, M failed\n"
        "Exit status: 0 every check passed, 1 a check failed or a part reported an error,\n"
        "2 a mistake in the bench or a script (FILE:LINE: error: ...), nothing run.\n"
        "\n"
        "A plain script runs as a bench of one part with nothing connected, made by the model\n"
        "library: a pin reads no valid level until the part drives it. Callbacks and timers (the\n"
        "boot among them) are delivered in time order up to and including --until; a script with\n"
        "NODE pins sees 0 V on them and is loaded and accepted every --step. Each log line is\n"
        "printed as\n"
        "  TIME: TEXT\n"
        "and with --drives each pin drive as\n"
        "  TIME: drive PIN CODE   (0 strong low, 1 strong high, 2 floating, 3 weak low,\n"
        "                          4 weak high, 5 low, 6 high)\n"
        "A script error ends with \"[VELMO] script error, line N: ...\", a run-time error with\n"
        "\"[VELMO] runtime error, line N: ...\"; a bad numeric property stops the boot with\n"
        "\"[VELMO] runtime error, property P has a bad value '...'\" and a line\n"
        "\"note: line N: ...\" naming the declaration that reads it. A script whose callbacks\n"
        "keep coming due at one instant (a million in a row) stops the run with a message on\n"
        "stderr, and so does a run that has taken --max-events callbacks (as many as a bench may\n"
        "take events) or 10,000,000 timepoints (as many as a bench may). A part that runs out of\n"
        "memory stops with \"[VELMO] runtime error, out of memory\".\n"
        "Exit status: 0 the run reached --until, 1 a script or run-time error, a clock that\n"
        "stands still or too many events, 2 an unreadable file, no model library or a bad\n"
        "command line (message on stderr).");
    cmd->add_option("FILE", options->file, "Bench file (.cir) or script file")->required()->type_name("FILE");
    cmd->add_option("--vcd", options->vcd, "Bench: write the waveforms to this VCD file")->type_name("FILE");
    cmd->add_option("--csv", options->csv,
                    "Bench: write the analogue signals of .print (default: every node) per timepoint to this CSV file")
        ->type_name("FILE");
    cmd->add_option("--timescale", options->timescale,
                    "Bench: the VCD's timescale, e.g. 1ns or 10ps (default 1ns, finer when the bench needs it)")
        ->type_name("TIME");
    cmd->add_flag("--trace", options->trace, "Bench: print every slot call between bench and parts");
    cmd->add_flag("--strict", options->strict, "Bench: a warning in the run fails it");
    cmd->add_option("--library", options->library,
                    "The model library to load (default: the one beside velmo)")
        ->type_name("FILE");
    cmd->add_option("--report", options->report,
                    "Bench: write an HTML report with the waveforms and checks to this folder (index.html)")
        ->type_name("DIR");
    cmd->add_option("--coverage", options->coverage,
                    "Bench: write which script lines ran, and how often, as an lcov tracefile (genhtml reads it)")
        ->type_name("FILE");
    cmd->add_option("--set", options->sets, "Bench: give a .param parameter, or a part's PART.PROPERTY, this value, e.g. --set tpd=20n (repeatable)")
        ->type_name("NAME=VALUE");
    cmd->add_option("--plot", options->plot,
                    "Bench: draw the waveforms with the checks on them as FILE.svg (or FILE.png, through rsvg-convert)")
        ->type_name("FILE");
    cmd->add_option("--plot-nets", options->plotNets,
                    "Bench: the nets, buses and V(node)s --plot draws, in order (default: the checked ones first)")
        ->delimiter(',')
        ->type_name("NET,...");
    cmd->add_option("--prop", options->properties, "Script: part property NAME=VALUE (repeatable)")
        ->type_name("NAME=VALUE");
    cmd->add_option("--until", options->until, "Script: simulation time to run to, e.g. 10m (default 1 s)")
        ->type_name("TIME");
    cmd->add_option("--step", options->step,
                    "Script: timepoint spacing for scripts with NODE pins, at least 1p (default 1u)")
        ->type_name("TIME");
    cmd->add_flag("--drives", options->drives, "Script: print every pin drive");
    cmd->add_option("--max-events", options->maxEvents,
                    "Script: the most callbacks a run may take (default 1000000000)")
        ->check(CLI::PositiveNumber.description(""))
        ->type_name("N");
    cmd->callback([options, cmd, &status] {
        std::vector<std::string> given;
        for (const char* o : {"--prop", "--until", "--step", "--drives", "--max-events", "--vcd", "--csv",
                              "--timescale", "--trace", "--library", "--report", "--plot", "--plot-nets", "--set",
                              "--strict", "--coverage"})
            if (cmd->count(o) > 0) given.push_back(o);
        status = runFile(*options, given);
    });
}

}  // namespace velmo::tool
