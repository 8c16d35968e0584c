// Placeholder registration of `velmo run` until the command itself lands.
#include <iostream>

#include "tools/commands.h"

namespace velmo::tool {

void addRunCommand(CLI::App& app, int& status) {
    app.add_subcommand("run", "Run a script against a test bench and print its log (not available yet)")->callback([&status] {
        std::cerr << "velmo run: not available yet\n";
        status = 2;
    });
}

}  // namespace velmo::tool
