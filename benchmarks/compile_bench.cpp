// Compile speed: a generated script of realistic statements, compiled from
// text to a ready program, beside Lua 5.4's compiler (luac5.4 -p) on the
// same statement mix written in Lua. Reports lines per second of each and
// velmo's time over luac's: once in process on a warm heap, best of many
// compiles, and once as a user meets it, a whole `velmo check` process on a
// fresh heap against a whole luac process, each less its start-up, with the
// peak memory of both.
#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchmarks/generated_script.h"
#include "velmo/engine.h"

namespace {

using velmo::benchmarks::generatedScript;

// The same blocks in Lua, line for line: each handler a function, the
// delayed drive a call.
std::string generatedLua(int lines) {
    std::string s =
        "local clk, rst, d, q = 0, 0, {}, {}\n"
        "local count, i, j, tbl = 0, 0, 0, {}\n"
        "local level, gain = 2.5, 1.5e3\n"
        "local name = 'part'\n"
        "local ready = false\n"
        "function boot()\n"
        "  count = 0; ready = false\n"
        "  timer(1, 10e-6, 1e-3)\n"
        "end\n";
    int written = 9;
    for (int block = 0; written < lines; ++block) {
        const std::string n = std::to_string(block);
        s += "function input_" + n + "()\n"
             "  -- block " + n + "\n"
             "  if clk == POSEDGE and rst == 0 then\n"
             "    count = (count + " + n + ") % 256\n"
             "    after(q, count % 8, d[" + std::to_string(block % 8) + "], 5e-9)\n"
             "  elseif rst ~= 0 then\n"
             "    count = 0; level = level * 0.5 + gain / 1e3\n"
             "  else\n"
             "    ready = not ready\n"
             "  end\n"
             "  for i = 0, 7, 1 do\n"
             "    tbl[i + " + std::to_string(block % 32) + "] = math.max(tbl[i], math.abs(i - count) << 2)\n"
             "  end\n"
             "  j = 0\n"
             "  while j < 4 and tbl[j] ~= 0 do\n"
             "    j = j + 1\n"
             "  end\n"
             "  print('count ' .. count .. ' level ' .. level, name)\n"
             "end\n";
        written += 19;
    }
    return s;
}

constexpr int kLines = 10000;

// luac5.4 -p on the Lua version, in seconds per file: luac parses every
// file it is given, so the time of eleven copies less that of one is ten
// parses without the process start. Best of `rounds`.
double luacSeconds(int rounds) {
    const auto path = std::filesystem::temp_directory_path() / "velmo_compile_bench.lua";
    std::ofstream(path) << generatedLua(kLines);
    const std::string file = path.string();
    const std::string one = "luac5.4 -p " + file;
    std::string eleven = "luac5.4 -p";
    for (int k = 0; k < 11; ++k) eleven.append(" ").append(file);
    const auto seconds = [](const std::string& command) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double best = -1;
    for (int r = 0; r < rounds; ++r) {
        const double single = seconds(one);
        const double many = seconds(eleven);
        if (single < 0 || many < 0) break;
        const double each = (many - single) / 10;
        if (best < 0 || each < best) best = each;
    }
    std::filesystem::remove(path);
    return best;
}

double velmoBestSeconds = -1;
std::string velmoFailure;   // why a compile failed, if one did

void BM_Compile10kLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string script = generatedScript(lines);
    std::string message;
    if (!velmo::Engine().compile(script, message)) {
        velmoFailure = message;
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        // A fresh engine each time: parts running the same text share its
        // program, so an engine that still ran it would get it back
        // without a compile.
        velmo::Engine engine;
        const auto start = std::chrono::steady_clock::now();
        bool ok = engine.compile(script, message);
        benchmark::DoNotOptimize(ok);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            velmoFailure = message;
            state.SkipWithError(message.c_str());
            return;
        }
        if (velmoBestSeconds < 0 || seconds < velmoBestSeconds) velmoBestSeconds = seconds;
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Compile10kLines)->Arg(kLines)->Unit(benchmark::kMillisecond);


// ---- Whole processes, cold ---------------------------------------------

// An array-heavy script: element reads and writes with computed indices,
// whole-array copies and fills, in handlers of a few lines each.
std::string arrayScript(int lines) {
    std::string s = "PIN CLK\nINT I, J, K, A[256], B[256], C[64]\nFLOAT F[128], G[128]\n";
    int written = 3;
    for (int block = 0; written < lines; ++block) {
        const std::string n = std::to_string(block % 50);
        s += "ON EVENT EI_INPUT\n"
             "  FOR I = 0 TO 63\n"
             "    A[(I * " + n + " + 3) % 256] = B[I] + C[(I + J) % 64] * 2\n"
             "    F[I] = G[I + 1] * 0.5 + F[(I + K) % 128]\n"
             "  NEXT I\n"
             "  B = A : C[J % 64] = A[" + n + "] - B[K % 256]\n"
             "  IF A[I % 256] > B[" + n + "] THEN J = J + A[1] ELSE K = K + B[2]\n"
             "ENDON\n";
        written += 8;
    }
    return s;
}

std::string arrayLua(int lines) {
    std::string s = "local clk = 0\nlocal i, j, k, a, b, c = 0, 0, 0, {}, {}, {}\nlocal f, g = {}, {}\n";
    int written = 3;
    for (int block = 0; written < lines; ++block) {
        const std::string n = std::to_string(block % 50);
        s += "function input_" + std::to_string(block) + "()\n"
             "  for i = 0, 63 do\n"
             "    a[(i * " + n + " + 3) % 256] = b[i] + c[(i + j) % 64] * 2\n"
             "    f[i] = g[i + 1] * 0.5 + f[(i + k) % 128]\n"
             "  end\n"
             "  b = copy(a); c[j % 64] = a[" + n + "] - b[k % 256]\n"
             "  if a[i % 256] > b[" + n + "] then j = j + a[1] else k = k + b[2] end\n"
             "end\n";
        written += 8;
    }
    return s;
}

// One run of `argv` to its end: wall time in seconds and peak resident
// memory in KiB; a negative time when it did not start or did not exit 0.
// GNU time measures the memory: a process started from this one would
// count this one's memory as its own until its exec, while the one GNU
// time starts begins as small as GNU time is. Its start-up is subtracted
// with the rest.
struct ProcessRun {
    double seconds = -1;
    long peakKib = 0;
};

constexpr const char* kTimeTool = "/usr/bin/time";

ProcessRun runProcess(std::vector<std::string> argv) {
    const std::string peakFile = (std::filesystem::temp_directory_path() / "velmo_cold_peak.txt").string();
    argv.insert(argv.begin(), {kTimeTool, "-f", "%M", "-o", peakFile});
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun run;
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    std::ifstream peak(peakFile);
    if (!(peak >> run.peakKib)) return run;
    run.seconds = seconds;
    return run;
}

// The least time of several runs and the most memory any of them took;
// `failed` once one of them did not run.
struct BestRun {
    double seconds = -1;
    long peakKib = 0;
    bool failed = false;

    void take(const ProcessRun& run) {
        failed = failed || run.seconds < 0;
        if (seconds < 0 || run.seconds < seconds) seconds = run.seconds;
        peakKib = std::max(peakKib, run.peakKib);
    }
};

struct ColdCase {
    const char* name;
    std::string script;
    std::string lua;
};

// Each case as `velmo check FILE.velmo` and `luac5.4 -p FILE.lua`, less the
// same process on a one-line file, best of `rounds` each, taking turns.
void compareCold(const std::string& velmo, int rounds) {
    if (!std::filesystem::exists(kTimeTool)) {
        std::printf("\nWhole process, cold: not measured, GNU time (%s) is not installed\n", kTimeTool);
        return;
    }
    const auto dir = std::filesystem::temp_directory_path();
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    };
    const std::string emptyScript = write("velmo_cold_empty.velmo", "PIN P\n");
    const std::string emptyLua = write("velmo_cold_empty.lua", "local p = 0\n");
    const ColdCase cases[] = {
        {"mix, 10k lines", generatedScript(10000), generatedLua(10000)},
        {"mix, 50k lines", generatedScript(50000), generatedLua(50000)},
        {"arrays, 10k", arrayScript(10000), arrayLua(10000)},
    };
    std::printf("\nWhole process, cold, start-up subtracted (best of %d)\n", rounds);
    std::printf("%-16s %10s %10s %8s %10s %10s %8s\n", "file", "velmo ms", "luac ms", "/ luac", "velmo MB",
                "luac MB", "/ luac");
    for (const ColdCase& c : cases) {
        const std::string script = write("velmo_cold.velmo", c.script);
        const std::string lua = write("velmo_cold.lua", c.lua);
        BestRun mine, theirs, mineStart, theirStart;
        for (int r = 0; r < rounds; ++r) {
            mineStart.take(runProcess({velmo, "check", emptyScript}));
            mine.take(runProcess({velmo, "check", script}));
            theirStart.take(runProcess({"luac5.4", "-p", emptyLua}));
            theirs.take(runProcess({"luac5.4", "-p", lua}));
        }
        if (mine.failed || mineStart.failed || theirs.failed || theirStart.failed) {
            std::printf("%-16s %s did not run\n", c.name, mine.failed || mineStart.failed ? "velmo check" : "luac5.4 -p");
            continue;
        }
        const double v = mine.seconds - mineStart.seconds, l = theirs.seconds - theirStart.seconds;
        std::printf("%-16s %10.2f %10.2f %8.2f %10.1f %10.1f %8.2f\n", c.name, v * 1e3, l * 1e3, v / l,
                    mine.peakKib / 1024.0, theirs.peakKib / 1024.0,
                    static_cast<double>(mine.peakKib) / static_cast<double>(theirs.peakKib));
        std::filesystem::remove(script);
        std::filesystem::remove(lua);
    }
    std::filesystem::remove(emptyScript);
    std::filesystem::remove(emptyLua);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
#if defined(__GLIBC__)
    // A warm heap for the compiles in process: glibc hands the memory of a
    // freed program back to the system (it unmaps large blocks and trims
    // the heap's top), so the next compile met fresh pages as a cold
    // process does, and which compiles did depended on how their blocks
    // happened to lie. The cold case is measured below, in processes of
    // their own.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    // velmo and luac take turns, each keeping its best compile.
    double luac = -1;
    benchmark::ConsoleReporter reporter;
    for (int round = 0; round < 3; ++round) {
        const double seconds = luacSeconds(5);
        if (seconds > 0 && (luac < 0 || seconds < luac)) luac = seconds;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    // Both sides must have compiled the same number of lines, each side
    // all of them; a side that did not is named and the run fails.
    const auto lineCount = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    bool measured = true;
    if (!velmoFailure.empty() || velmoBestSeconds <= 0) {
        std::printf("\nvelmo did not compile the script: %s\n", velmoFailure.c_str());
        measured = false;
    }
    if (luac <= 0) {
        std::printf("\nluac5.4 -p did not run or refused the Lua version\n");
        measured = false;
    }
    if (lineCount(generatedScript(kLines)) != lineCount(generatedLua(kLines))) {
        std::printf("\nthe script has %td lines, its Lua version %td\n", lineCount(generatedScript(kLines)),
                    lineCount(generatedLua(kLines)));
        measured = false;
    }
    if (!measured) return 1;
    std::printf("\n%-14s %12s %12s\n", "compiler", "ms / file", "lines / s");
    std::printf("%-14s %12.2f %12.0f\n", "velmo", velmoBestSeconds * 1e3, kLines / velmoBestSeconds);
    std::printf("%-14s %12.2f %12.0f\n", "luac5.4 -p", luac * 1e3, kLines / luac);
    std::printf("velmo / luac: %.2f\n", velmoBestSeconds / luac);
    compareCold(VELMO_TOOL, 7);
    return 0;
}
