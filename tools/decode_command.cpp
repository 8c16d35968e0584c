// Placeholder registration of `velmo decode` until the command itself lands.
#include <iostream>

#include "tools/commands.h"

namespace velmo::tool {

void addDecodeCommand(CLI::App& app, int& status) {
    app.add_subcommand("decode", "Decode HDL property text back to the script (not available yet)")->callback([&status] {
        std::cerr << "velmo decode: not available yet\n";
        status = 2;
    });
}

}  // namespace velmo::tool
