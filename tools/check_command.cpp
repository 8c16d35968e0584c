// velmo check FILE...: compiles each script as the part would at simulation
// start and reports the result, either as compiler diagnostics (FILE:N:
// error: ...) that editors and CI annotators pick up, or as the exact lines
// the simulation log would show. With --interface it also lists what the
// part must provide.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/file/text_file.h"
#include "tools/commands.h"
#include "tools/model_library_option.h"
#include "tools/part_interface.h"
#include "velmo/engine.h"
#include "velmo/library_log.h"
#include "velmo/script_analysis.h"

namespace velmo::tool {

namespace {

struct CheckOptions {
    std::vector<std::string> files;
    bool log = false;
    bool showInterface = false;
    std::string library;
};

// A bench: everything a run would refuse before its first instant, with
// the parts made by the library a run would load; 0 or 2, as velmo run
// would exit before running.
int checkBenchFile(const std::string& file, const CheckOptions& options) {
    testbench::BenchFile bench;
    std::string error;
    Diagnostic unread;
    if (!testbench::readBench(file, bench, unread)) {
        std::cout << compilerLine(unread) << '\n';
        return 2;
    }
    testbench::ModelLibrary library;
    if (!openModelLibrary(options.library, library, error)) {
        std::cerr << "velmo check: " << error << '\n';
        return 2;
    }
    return testbench::checkBench(bench, library, std::cout).exitCode();
}

// The engine of the last file checked, left for the end of the process to
// take back: freeing a large program piece by piece costs a fifth of what
// its compile did (12 ms after 60 on 50,000 lines), while the system takes
// the whole at once. Nothing reads the pointer: it is volatile so that its
// store stays, and a leak checker finds the engine still reachable.
Engine* volatile lastEngine = nullptr;

// Checks one file; returns its exit status (0 compiled, 1 script error,
// 2 unreadable). The engine of the `last` file is kept until the process ends.
int checkFile(const std::string& file, const CheckOptions& options, bool last) {
    if (testbench::isBenchPath(file)) return checkBenchFile(file, options);
    std::string source, error;
    // As bytes, with no line-end conversion, exactly as the model reads an
    // HDLFILE.
    if (!testbench::readTextFile(file, source, error)) {
        std::cerr << "velmo: cannot read " << file << ": " << error << '\n';
        return 2;
    }

    auto kept = std::make_unique<Engine>();
    Engine& engine = *kept;
    std::string message;
    const bool compiled = engine.compile(source, message);

    if (options.log) {
        // The simulator shows warnings only after a successful compile.
        if (compiled) {
            for (const auto& warning : engine.warnings()) std::cout << libraryLine(warning) << '\n';
        } else {
            std::cout << scriptErrorLine(message) << '\n';
        }
    } else {
        for (Diagnostic d : engine.diagnostics()) {
            if (d.id == DiagnosticId::OpenConstruct) continue;   // its error shows it, as a note
            d.file = file;
            std::cout << compilerLine(d) << '\n';
        }
    }

    if (compiled && options.showInterface) {
        std::cout << file << ": interface\n";
        for (const auto& line : describeInterface(analyzeScript(source).interface)) std::cout << "  " << line << '\n';
    }
    if (last) lastEngine = kept.release();
    return compiled ? 0 : 1;
}

}  // namespace

void addCheckCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* cmd = app.add_subcommand(
        "check", "Compile scripts as the part would at simulation start; report errors and warnings");
    cmd->footer(
        "Each file is compiled on its own. The first error and every warning are printed as\n"
        "  FILE:N: error: MESSAGE\n"
        "  FILE:N: warning: MESSAGE\n"
        "N being the script line. An error that an unclosed construct explains is followed by\n"
        "  FILE:N: note: the IF at line N is still open\n"
        "A clean file prints nothing.\n"
        "A bench file (.cir, .sp, .spice, .bench) is checked as velmo run would before its first\n"
        "instant: every part's script compiled, its pins mapped, every line placed; its warnings\n"
        "and its first mistake are printed as FILE:LINE: warning|error: ..., and nothing runs.\n"
        "Exit status: 0 every file compiled, 1 a script has an error, 2 a file cannot be read,\n"
        "a bench has a mistake, or the command line is wrong (message on stderr).");
    cmd->add_option("FILE", options->files, "Script files (read as bytes, as an HDLFILE is), or bench files")
        ->required()
        ->type_name("FILE");
    cmd->add_option("--library", options->library,
                    "Benches: the model library that makes their parts (default: the one beside velmo)")
        ->type_name("FILE");
    cmd->add_flag("--log", options->log,
                  "Print exactly the lines the simulation log would show instead: "
                  "\"[VELMO] script error, line N: ...\", or \"[VELMO] line N: ...\" for each warning");
    cmd->add_flag("--interface", options->showInterface,
                  "Also list what the part must provide: digital pins in pin-number order (CONTROL bus "
                  "pins included), NODE pins with their roles, POWER pins, the part properties the script "
                  "reads, CONTROLs and the I2C / SPI / UART pins");
    cmd->callback([options, &status] {
        int worst = 0;
        for (size_t k = 0; k < options->files.size(); ++k)
            worst = std::max(worst, checkFile(options->files[k], *options, k + 1 == options->files.size()));
        status = worst;
    });
}

}  // namespace velmo::tool
