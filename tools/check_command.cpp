// velmo check FILE...: compiles each script as the part would at simulation
// start and reports the result, either as compiler diagnostics (FILE:N:
// error: ...) that editors and CI annotators pick up, or as the exact lines
// the simulation log would show. With --interface it also lists what the
// part must provide.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/part_interface.h"
#include "velmo/engine.h"
#include "velmo/script_analysis.h"

namespace velmo::tool {

namespace {

struct CheckOptions {
    std::vector<std::string> files;
    bool log = false;
    bool showInterface = false;
};

// Reads the whole file as bytes, with no line-end conversion, exactly as the
// model reads an HDLFILE. On failure `error` says why.
bool readFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int readErrno = errno;
    std::fclose(f);
    if (failed) error = std::strerror(readErrno);
    return !failed;
}

// FILE:N: severity: text, as compilers write it.
void printDiagnostic(const std::string& file, const Diagnostic& d) {
    std::cout << file << ':';
    if (d.line >= 0) std::cout << d.line << ':';
    std::cout << ' ' << severityOf(d.id) << ": " << d.text << '\n';
}

// Checks one file; returns its exit status (0 compiled, 1 script error,
// 2 unreadable).
int checkFile(const std::string& file, const CheckOptions& options) {
    std::string source, error;
    if (!readFile(file, source, error)) {
        std::cerr << "velmo: cannot read " << file << ": " << error << '\n';
        return 2;
    }

    Engine engine;
    std::string message;
    const bool compiled = engine.compile(source, message);

    if (options.log) {
        // The simulator shows warnings only after a successful compile.
        if (compiled) {
            for (const auto& warning : engine.warnings()) std::cout << "[VELMO] " << warning << '\n';
        } else {
            std::cout << "[VELMO] script error, " << message << '\n';
        }
    } else {
        for (const Diagnostic& d : engine.diagnostics()) printDiagnostic(file, d);
    }

    if (compiled && options.showInterface) {
        std::cout << file << ": interface\n";
        for (const auto& line : describeInterface(analyzeScript(source).interface)) std::cout << "  " << line << '\n';
    }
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
        "Exit status: 0 every file compiled, 1 a file has a script error, 2 a file cannot be read\n"
        "or the command line is wrong (message on stderr).");
    cmd->add_option("FILE", options->files, "Script files (read as bytes, as an HDLFILE is)")
        ->required();
    cmd->add_flag("--log", options->log,
                  "Print exactly the lines the simulation log would show instead: "
                  "\"[VELMO] script error, line N: ...\", or \"[VELMO] line N: ...\" for each warning");
    cmd->add_flag("--interface", options->showInterface,
                  "Also list what the part must provide: digital pins in pin-number order (CONTROL bus "
                  "pins included), NODE pins with their roles, POWER pins, the part properties the script "
                  "reads, CONTROLs and the I2C / SPI / UART pins");
    cmd->callback([options, &status] {
        int worst = 0;
        for (const auto& file : options->files) worst = std::max(worst, checkFile(file, *options));
        status = worst;
    });
}

}  // namespace velmo::tool
