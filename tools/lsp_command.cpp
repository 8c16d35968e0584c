// velmo lsp: the language server for scripts and benches, on standard
// input and output, for an editor to start.
#include <memory>   // first: it says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "lsp/server.h"
#include "tools/commands.h"

namespace velmo::tool {

void addLspCommand(CLI::App& app, int& status) {
    CLI::App* lsp = app.add_subcommand(
        "lsp", "Serve the Language Server Protocol on standard input and output, for an editor to start.");
    // Editors pass --stdio to servers that talk over the standard streams.
    auto stdio = std::make_shared<bool>(false);
    lsp->add_flag("--stdio", *stdio, "talk over standard input and output (the default and only channel)");
    lsp->callback([&status, stdio] {
#if defined(__GLIBC__)
        // Every edit compiles the document anew and frees the compile
        // before: glibc would hand those megabytes back to the system (it
        // unmaps large blocks and trims the heap's top) and the next edit
        // take them anew, a page fault every 4 KB. The server keeps them.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
        status = lsp::serveStdio();
    });
}

}  // namespace velmo::tool
