// velmo run FILE: runs a bench file (.cir, .sp, .spice, .bench) on the test
// bench, or a plain script as a part with nothing connected.
//
// A bench loads the model library and plays each part through the
// simulator's slots; see testbench/bench_run.h for what it prints.
//
// A plain script: pins read as no valid level (CONTROL bus pins present the
// CONTROL's start value), part properties come from --prop, and the run
// goes on up to and including --until: callbacks and timers arrive in time
// order on a picosecond clock as in the digital simulator; a script with
// NODE pins is evaluated and committed at every --step. Each log line is
// printed behind its simulation time, and with --drives each pin drive too.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "program/number.h"
#include "program/numeric.h"
#include "program/runtime.h"
#include "program/value.h"
#include "program/program.h"
#include "testbench/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/part_script.h"
#include "testbench/stimuli.h"
#include "testbench/vcd_writer.h"
#include "tools/commands.h"
#include "tools/model_library_option.h"
#include "velmo/engine.h"

namespace velmo::tool {

namespace {

struct RunOptions {
    std::string file;
    // Plain scripts
    std::vector<std::string> properties;   // NAME=VALUE
    std::string until = "1";
    std::string step = "1u";
    bool drives = false;
    // Benches
    std::string vcd;
    std::string csv;
    std::string timescale;
    std::string library;
    bool trace = false;
    bool strict = false;
};

using testbench::formatTime;

int64_t toPicoseconds(double seconds) { return toInt64(seconds / 1e-12); }
// A time the user gave, to the nearest picosecond.
int64_t roundToPicoseconds(double seconds) { return toInt64(std::round(seconds * 1e12)); }

// The part with nothing connected to it, and the simulator's clock.
class UnconnectedPart : public Host {
public:
    UnconnectedPart(const Engine& engine, std::map<std::string, std::string> properties, bool showDrives)
        : engine_(engine), properties_(std::move(properties)), showDrives_(showDrives) {}

    // Nothing is connected, but a CONTROL's bus shows its start value, as
    // the part's buttons would before anyone presses them.
    int readPin(int pin, int& previous) override {
        for (const ControlRecord& c : engine_.program().controls) {
            if (pin < c.firstPin || pin >= c.firstPin + c.pinCount) continue;
            const uint64_t code = testbench::controlCode(c.start, c.min, c.max, c.pinCount);
            return previous = static_cast<int>((code >> (pin - c.firstPin)) & 1);
        }
        previous = -1;
        return -1;
    }
    void drivePin(int pin, int code) override {
        if (!showDrives_) return;
        const auto& names = engine_.pinNames();
        const std::string name = pin >= 0 && pin < static_cast<int>(names.size()) ? names[pin] : std::to_string(pin);
        std::cout << formatTime(nowPs) << ": drive " << name << ' ' << code << '\n';
    }
    void setCallback(double delay, int id) override {
        const int64_t ps = delay > 0 ? toPicoseconds(delay) : 0;
        // A delay beyond the end of time never comes due.
        const int64_t due = ps > INT64_MAX - nowPs ? INT64_MAX : nowPs + ps;
        callbacks.insert({due, id});
    }
    double timeNow() override { return nowSeconds; }
    bool getProperty(const std::string& name, std::string& text) override {
        const auto found = properties_.find(name);
        if (found == properties_.end()) return false;
        text = found->second;
        return true;
    }
    void logMessage(const std::string& text) override { std::cout << formatTime(nowPs) << ": " << text << '\n'; }

    void setTime(int64_t ps) { setTime(ps, static_cast<double>(ps) * 1e-12); }
    void setTime(int64_t ps, double seconds) {
        nowPs = ps;
        nowSeconds = seconds;
    }

    int64_t nowPs = 0;
    double nowSeconds = 0;
    std::multimap<int64_t, int> callbacks;   // due time -> id; ties in request order

private:
    const Engine& engine_;
    std::map<std::string, std::string> properties_;
    bool showDrives_;
};

bool parseTime(const std::string& text, double& seconds) {
    double value = 0;
    if (text.empty() || parseNumber(text.c_str(), value) != text.size()) return false;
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

// A script whose callbacks keep asking for more at the same instant would
// hold the clock still for ever; past this many in a row the run stops.
constexpr int kCallbacksAtOneInstant = kMaxCallbacksAtOneInstant;

enum class Delivery { Done, RuntimeError, ClockStandsStill };

// A bad property value stops the boot with the simulator's message, which
// has no line of its own: the note gives the line that declares the
// variable reading that property.
std::string declarationNote(const Program& program, const std::string& error) {
    const std::string head = "property ";
    const size_t end = error.find(" has a bad value '");
    if (error.compare(0, head.size(), head) != 0 || end == std::string::npos) return {};
    const std::string property = error.substr(head.size(), end - head.size());
    for (const Variable& v : program.variables)
        if (v.isProperty && (v.pinName.empty() ? v.name : v.pinName) == property)
            return "note: line " + std::to_string(v.line) + ": " + v.name + " is declared here and reads property " +
                   property;
    return {};
}

// Delivers the callbacks due at or before `limit`, in time order.
Delivery deliverCallbacks(Engine& engine, UnconnectedPart& part, int64_t limit, std::string& error) {
    int atThisInstant = 0;
    while (!part.callbacks.empty() && part.callbacks.begin()->first <= limit) {
        const auto [time, id] = *part.callbacks.begin();
        part.callbacks.erase(part.callbacks.begin());
        atThisInstant = time == part.nowPs ? atThisInstant + 1 : 1;
        if (atThisInstant > kCallbacksAtOneInstant) return Delivery::ClockStandsStill;
        part.setTime(time);
        if (!engine.onCallback(part, id, error)) return Delivery::RuntimeError;
    }
    return Delivery::Done;
}

Delivery runDigital(Engine& engine, UnconnectedPart& part, int64_t until, std::string& error) {
    part.setTime(0);
    if (!engine.boot(part, error)) return Delivery::RuntimeError;
    return deliverCallbacks(engine, part, until, error);
}

// Timepoints every `step` picoseconds, each evaluated and committed as an
// accepted solver timepoint; digital callbacks due by then come first.
Delivery runAnalogue(Engine& engine, UnconnectedPart& part, int64_t until, int64_t step, std::string& error) {
    for (int64_t t = 0; t <= until; t += step) {
        if (const Delivery d = deliverCallbacks(engine, part, t, error); d != Delivery::Done) return d;
        part.setTime(t);
        if (!engine.runAt(part, part.nowSeconds, error, true)) return Delivery::RuntimeError;
        engine.commit(part);
        if (until - t < step) break;
    }
    return deliverCallbacks(engine, part, until, error);
}

int runScript(const RunOptions& options) {
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        std::cerr << "velmo: cannot read " << options.file << '\n';
        return 2;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double until = 0, step = 0;
    if (!parseTime(options.until, until) || until < 0) {
        std::cerr << "velmo run: --until wants a time such as 10m, not '" << options.until << "'\n";
        return 2;
    }
    if (!parseTime(options.step, step) || roundToPicoseconds(step) < 1) {
        std::cerr << "velmo run: --step wants a positive time such as 1u, not '" << options.step << "'\n";
        return 2;
    }
    std::map<std::string, std::string> properties;
    if (!parseProperties(options.properties, properties)) return 2;

    Engine engine;
    std::string message;
    if (!engine.compile(source, message)) {
        std::cout << "[VELMO] script error, " << message << '\n';
        return 1;
    }
    for (const auto& warning : engine.warnings()) std::cout << "[VELMO] " << warning << '\n';

    const std::vector<std::string> read = testbench::propertiesReadBy(engine.program());
    for (const auto& [name, value] : properties)
        if (std::find(read.begin(), read.end(), name) == read.end() && !testbench::isModelProperty(name))
            std::cerr << "velmo run: warning: the script reads no property " << name << '\n';

    UnconnectedPart part(engine, std::move(properties), options.drives);
    std::string error;
    // Inclusive, and to the nearest picosecond: --until 30u runs the
    // callbacks due at 30 us.
    const int64_t untilPs = roundToPicoseconds(until);
    const Delivery end = engine.hasNodes() ? runAnalogue(engine, part, untilPs, roundToPicoseconds(step), error)
                                           : runDigital(engine, part, untilPs, error);
    if (end == Delivery::RuntimeError) {
        std::cout << "[VELMO] runtime error, " << error << '\n';
        const std::string note = declarationNote(engine.program(), error);
        if (!note.empty()) std::cout << note << '\n';
        return 1;
    }
    if (end == Delivery::ClockStandsStill) {
        std::cout << std::flush;
        std::cerr << "velmo run: the clock stands still at " << formatTime(part.nowPs) << ": "
                  << kCallbacksAtOneInstant << " callbacks in a row came due there\n";
        return 1;
    }
    return 0;
}

int runBenchFile(const RunOptions& options) {
    testbench::BenchFile bench;
    std::string error;
    if (!testbench::readBench(options.file, bench, error)) {
        std::cout << error << '\n';
        return 2;
    }
    testbench::BenchOptions run;
    run.vcdPath = options.vcd;
    run.csvPath = options.csv;
    run.trace = options.trace;
    run.strict = options.strict;
    run.progress = true;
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
    testbench::ModelLibrary library;
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo run: " << error << '\n';
        return 2;
    }
    const testbench::BenchOutcome outcome = testbench::runBench(bench, library, run, std::cout);
    std::cout.flush();
    return outcome.exitCode();
}

int runFile(const RunOptions& options, const std::vector<std::string>& given) {
    const bool bench = testbench::isBenchPath(options.file);
    static const std::vector<const char*> scriptOnly = {"--prop", "--until", "--step", "--drives"};
    static const std::vector<const char*> benchOnly = {"--vcd", "--csv", "--timescale", "--trace", "--library",
                                                       "--strict"};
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
        "A plain script runs with pins reading no valid level. Callbacks and timers are delivered\n"
        "in time order up to and including --until; a script with NODE pins is evaluated and\n"
        "committed every --step. Each log line is printed as\n"
        "  TIME: TEXT\n"
        "and with --drives each pin drive as\n"
        "  TIME: drive PIN CODE   (0 strong low, 1 strong high, 2 floating, 3 weak low,\n"
        "                          4 weak high, 5 low, 6 high)\n"
        "A script error ends with \"[VELMO] script error, line N: ...\", a run-time error with\n"
        "\"[VELMO] runtime error, line N: ...\"; a bad numeric property stops the boot with\n"
        "\"[VELMO] runtime error, property P has a bad value '...'\" and a line\n"
        "\"note: line N: ...\" naming the declaration that reads it. A script whose callbacks\n"
        "keep coming due at one instant (a million in a row) stops the run with a message on\n"
        "stderr. Running out of memory prints \"velmo: out of memory\" on stderr.\n"
        "Exit status: 0 the run reached --until, 1 a script or run-time error or a clock that\n"
        "stands still, 2 an unreadable file or a bad command line (message on stderr).");
    cmd->add_option("FILE", options->file, "Bench file (.cir) or script file")->required();
    cmd->add_option("--vcd", options->vcd, "Bench: write the waveforms to this VCD file");
    cmd->add_option("--csv", options->csv,
                    "Bench: write the analogue signals of .print (default: every node) per timepoint to this CSV file");
    cmd->add_option("--timescale", options->timescale,
                    "Bench: the VCD's timescale, e.g. 1ns or 10ps (default 1ns, finer when the bench needs it)");
    cmd->add_flag("--trace", options->trace, "Bench: print every slot call between bench and parts");
    cmd->add_flag("--strict", options->strict, "Bench: a warning in the run fails it");
    cmd->add_option("--library", options->library,
                    "Bench: the model library to load (default: the one beside velmo)");
    cmd->add_option("--prop", options->properties, "Script: part property NAME=VALUE (repeatable)");
    cmd->add_option("--until", options->until, "Script: simulation time to run to, e.g. 10m (default 1 s)");
    cmd->add_option("--step", options->step,
                    "Script: timepoint spacing for scripts with NODE pins, at least 1p (default 1u)");
    cmd->add_flag("--drives", options->drives, "Script: print every pin drive");
    cmd->callback([options, cmd, &status] {
        std::vector<std::string> given;
        for (const char* o : {"--prop", "--until", "--step", "--drives", "--vcd", "--csv", "--timescale", "--trace",
                              "--library", "--strict"})
            if (cmd->count(o) > 0) given.push_back(o);
        status = runFile(*options, given);
    });
}

}  // namespace velmo::tool
