// The subcommands of the velmo tool. Each registers itself on the app; its
// callback leaves the process exit status in `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace velmo::tool {

void addCheckCommand(CLI::App& app, int& status);
void addRunCommand(CLI::App& app, int& status);
void addTestCommand(CLI::App& app, int& status);
void addCoverageCommand(CLI::App& app, int& status);
void addEncodeCommand(CLI::App& app, int& status);
void addDecodeCommand(CLI::App& app, int& status);
void addLspCommand(CLI::App& app, int& status);

}  // namespace velmo::tool
