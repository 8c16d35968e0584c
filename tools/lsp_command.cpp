// velmo lsp: the language server for scripts and benches, on standard
// input and output, for an editor to start.
#include <memory>

#include "lsp/server.h"
#include "tools/commands.h"

namespace velmo::tool {

void addLspCommand(CLI::App& app, int& status) {
    CLI::App* lsp = app.add_subcommand(
        "lsp", "Serve the Language Server Protocol on standard input and output, for an editor to start.");
    // Editors pass --stdio to servers that talk over the standard streams.
    auto stdio = std::make_shared<bool>(false);
    lsp->add_flag("--stdio", *stdio, "talk over standard input and output (the default and only channel)");
    lsp->callback([&status, stdio] { status = lsp::serveStdio(); });
}

}  // namespace velmo::tool
