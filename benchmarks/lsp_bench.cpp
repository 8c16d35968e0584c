// The language server on a 10,000-line script, side by side with what an
// editor would otherwise run:
//   - diagnostics of the whole script on open, against a whole `velmo check`
//     process on the same file;
//   - diagnostics after an incremental one-line edit, against one compile of
//     the script in process (Engine::compile), and the same edit followed
//     by a hover, which needs the uses that the edit leaves for later;
//   - the heap the server holds after 10,000 edits, against after the first.
// Each time is the median of its runs; the ratios are printed last.
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "benchmarks/generated_script.h"
#include "lsp/server.h"
#include "velmo/engine.h"

extern char** environ;

namespace {

using velmo::lsp::Json;
using Clock = std::chrono::steady_clock;

using velmo::benchmarks::generatedScript;

double medianMs(int runs, const std::function<void(int)>& once) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        once(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void runCheck(const std::string& file) {
    const char* argv[] = {VELMO_TOOL, "check", file.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, VELMO_TOOL, &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

std::string message(const char* method, Json params) {
    return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump();
}

// The edit sets the digit at character 20 of the first block's
// "    COUNT = (COUNT + 0) MOD 256", so that the script still compiles.
int editedLine(const std::string& script) {
    const size_t at = script.find("    COUNT = (COUNT + 0) MOD 256\n");
    return static_cast<int>(std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::string oneLineEdit(int version, int line) {
    const Json range{{"start", {{"line", line}, {"character", 20}}}, {"end", {{"line", line}, {"character", 21}}}};
    return message("textDocument/didChange",
                   {{"textDocument", {{"uri", "file:///bench/big.velmo"}, {"version", version}}},
                    {"contentChanges", {{{"range", range}, {"text", std::to_string(version % 10)}}}}});
}

// A hover on COUNT of the edited line.
std::string hoverOnCount(int line) {
    return Json{{"jsonrpc", "2.0"},
                {"id", 1},
                {"method", "textDocument/hover"},
                {"params", {{"textDocument", {{"uri", "file:///bench/big.velmo"}}}, {"position", {{"line", line}, {"character", 5}}}}}}
        .dump();
}

size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main() {
    // The heap as velmo lsp keeps it (tools/lsp_command.cpp): what an edit
    // frees stays for the next.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const std::string script = generatedScript(10000);
    const std::string file = (std::filesystem::temp_directory_path() / "velmo_lsp_bench.velmo").string();
    std::ofstream(file, std::ios::binary) << script;
    std::printf("script: %d lines, %zu bytes\n", static_cast<int>(std::count(script.begin(), script.end(), '\n')),
                script.size());

    size_t published = 0;
    velmo::lsp::Server server([&](const std::string& body) { published += body.size(); });
    server.handleBatch({R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"});
    const auto open = [&](int) {
        server.handleBatch({message("textDocument/didOpen",
                                    {{"textDocument",
                                      {{"uri", "file:///bench/big.velmo"}, {"languageId", "velmo"}, {"version", 1},
                                       {"text", script}}}})});
    };

    const double check = medianMs(15, [&](int) { runCheck(file); });
    const double opened = medianMs(15, open);

    open(0);
    int version = 1;
    const int line = editedLine(script);
    const double edited = medianMs(31, [&](int) { server.handleBatch({oneLineEdit(++version, line)}); });
    // A hover needs the uses of every name, which an edit alone leaves for
    // the first request that asks.
    const double editedThenHover = medianMs(31, [&](int) {
        server.handleBatch({oneLineEdit(++version, line)});
        server.handleBatch({hoverOnCount(line)});
    });
    std::vector<std::string> variants;
    for (int i = 0; i < 31; ++i) {
        std::string text = script;
        text[text.find("(COUNT + 0)") + 9] = static_cast<char>('0' + i % 10);
        text += "' variant " + std::to_string(i) + "\n";
        variants.push_back(std::move(text));
    }
    const double compiled = medianMs(31, [&](int i) {
        velmo::Engine engine;
        std::string error;
        engine.compile(variants[static_cast<size_t>(i)], error);
    });

    open(0);
    server.handleBatch({oneLineEdit(++version, line)});
    const size_t afterFirst = heapInUse();
    for (int i = 1; i < 10000; ++i) server.handleBatch({oneLineEdit(++version, line)});
    const size_t afterMany = heapInUse();

    std::printf("\n%-52s %10s\n", "", "ms");
    std::printf("%-52s %10.2f\n", "velmo check, a whole process", check);
    std::printf("%-52s %10.2f\n", "velmo lsp: diagnostics on open", opened);
    std::printf("%-52s %10.2f\n", "Engine::compile, in process", compiled);
    std::printf("%-52s %10.2f\n", "velmo lsp: diagnostics after a one-line edit", edited);
    std::printf("%-52s %10.2f\n", "velmo lsp: a one-line edit, then a hover", editedThenHover);
    std::printf("\n%-52s %10s\n", "", "MiB");
    std::printf("%-52s %10.2f\n", "server heap after the first edit", afterFirst / 1048576.0);
    std::printf("%-52s %10.2f\n", "server heap after 10,000 edits", afterMany / 1048576.0);
    std::printf("\nopen / velmo check        %.2fx\n", opened / check);
    std::printf("edit / compile            %.2fx\n", edited / compiled);
    std::printf("edit and hover / compile  %.2fx\n", editedThenHover / compiled);
    std::printf("heap 10,000 edits / first %.2fx\n", static_cast<double>(afterMany) / static_cast<double>(afterFirst));
    std::printf("(published %zu bytes of messages)\n", published);
    std::filesystem::remove(file);
    return 0;
}
