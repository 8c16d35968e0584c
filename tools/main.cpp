// velmo: checks, runs and encodes part scripts outside the simulator.
// Each subcommand lives in its own file and leaves its exit status in
// `status`; a command line that does not parse exits with 2.
#include <CLI/CLI.hpp>

#include <iostream>
#include <new>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

#include "tools/commands.h"

int main(int argc, char** argv) {
#if defined(_WIN32)
    // LF line ends, as on Linux: what velmo prints is compared and diffed
    // across the two.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    CLI::App app{"velmo: check, run, test and encode the behavioural scripts of RODUVU parts."};
    app.name("velmo");
    app.footer(
        "Exit status: 0 success, 1 a script error, 2 an unreadable file or a bad command line.\n"
        "Run velmo SUBCOMMAND --help for the options of each subcommand.");
    app.set_version_flag("--version", VELMO_VERSION);
    app.require_subcommand(1);

    int status = 0;
    velmo::tool::addCheckCommand(app, status);
    velmo::tool::addRunCommand(app, status);
    velmo::tool::addTestCommand(app, status);
    velmo::tool::addCoverageCommand(app, status);
    velmo::tool::addEncodeCommand(app, status);
    velmo::tool::addDecodeCommand(app, status);
#if defined(VELMO_LSP)
    velmo::tool::addLspCommand(app, status);
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive here too, with exit code 0.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    } catch (const std::bad_alloc&) {
        // The commands run inside parse: a script that needs more memory
        // than there is ends here, with a message instead of an abort.
        std::cout << std::flush;
        std::cerr << "velmo: out of memory\n";
        return 1;
    }
    return status;
}
