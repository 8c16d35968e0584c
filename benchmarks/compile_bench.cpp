// Compile speed: a generated script of realistic statements, compiled from
// text to a ready program, beside Lua 5.4's compiler (luac5.4 -p) on the
// same statement mix written in Lua. Reports lines per second of each and
// velmo's time over luac's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "velmo/engine.h"

namespace {

// About `lines` lines: declarations first, then handlers full of
// assignments, IF / WHILE / FOR, PRINT and timers.
std::string generatedScript(int lines) {
    std::string s =
        "PIN CLK, RST, D[8], Q[8]\n"
        "INT COUNT, I, J, TABLE[64]\n"
        "FLOAT LEVEL = 2.5, GAIN = 1.5k\n"
        "STRING NAME = \"part\"\n"
        "BOOL READY\n"
        "ON BOOT\n"
        "  COUNT = 0 : READY = FALSE\n"
        "  TIMER 1 AFTER 10us EVERY 1ms\n"
        "ENDON\n";
    int written = 9;
    for (int block = 0; written < lines; ++block) {
        const std::string n = std::to_string(block);
        s += "ON EVENT EI_INPUT\n"
             "  ' block " + n + "\n"
             "  IF CLK = POSEDGE AND RST = 0 THEN\n"
             "    COUNT = (COUNT + " + n + ") MOD 256\n"
             "    Q[COUNT % 8] = D[" + std::to_string(block % 8) + "] AFTER 5ns\n"
             "  ELSEIF RST THEN\n"
             "    COUNT = 0 : LEVEL = LEVEL * 0.5 + GAIN / 1e3\n"
             "  ELSE\n"
             "    READY = NOT READY\n"
             "  ENDIF\n"
             "  FOR I = 0 TO 7 STEP 1\n"
             "    TABLE[I + " + std::to_string(block % 32) + "] = MAX(TABLE[I], ABS(I - COUNT) << 2)\n"
             "  NEXT I\n"
             "  J = 0\n"
             "  WHILE J < 4 AND TABLE[J] <> 0\n"
             "    J = J + 1\n"
             "  WEND\n"
             "  PRINT \"count \"; COUNT; \" level \"; LEVEL, NAME\n"
             "ENDON\n";
        written += 19;
    }
    return s;
}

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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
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
    return 0;
}
