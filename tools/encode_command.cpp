// Placeholder registration of `velmo encode` until the command itself lands.
#include <iostream>

#include "tools/commands.h"

namespace velmo::tool {

void addEncodeCommand(CLI::App& app, int& status) {
    app.add_subcommand("encode", "Encode a script as HDL property text (not available yet)")->callback([&status] {
        std::cerr << "velmo encode: not available yet\n";
        status = 2;
    });
}

}  // namespace velmo::tool
