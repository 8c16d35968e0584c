// Speed of the interpreter on four workloads, each a script whose body runs
// at every input change of a digital part: an arithmetic FOR loop, string
// building with LEN / SUBSTR / comparisons, INT array fill / sum / copy
// loops, and WHILE / IF / SWITCH dispatch. The same four computations run
// in Lua 5.4 in the same process run (lua5.4 as a subprocess timing itself
// with os.clock), and the table at the end gives velmo's time per event
// over Lua's, both CPU time, each the best of its repetitions. In Lua the
// loop counters and temporaries are locals, its fastest form.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "program/runtime.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using velmo::Engine;
using velmo::testing::TestHost;

struct Workload {
    const char* name;
    const char* script;   // velmo: runs from the top at every event
    const char* lua;      // the same computation as the body of a Lua function
};

const Workload kWorkloads[] = {
    {"arithmetic_for",
     "PIN P\nINT I\nFLOAT S\n"
     "S = 0\n"
     "FOR I = 1 TO 1000\n"
     "  S = S + I * 0.5 - (I % 7) * 2\n"
     "NEXT\n",
     "local s = 0\n"
     "for i = 1, 1000 do\n"
     "  s = s + i * 0.5 - (i % 7) * 2\n"
     "end\n"
     "return s\n"},
    {"string_building",
     "PIN P\nSTRING S, T\nINT I, N\n"
     "S = \"\" : N = 0\n"
     "FOR I = 1 TO 200\n"
     "  S = S + CHR(65 + I % 26)\n"
     "  IF LEN(S) > 40 THEN S = SUBSTR(S, 21)\n"
     "  T = SUBSTR(S, 1, 3)\n"
     "  IF T = \"ABC\" THEN N = N + 1\n"
     "  IF T < \"M\" THEN N = N + 2\n"
     "NEXT\n",
     "local s, n = '', 0\n"
     "for i = 1, 200 do\n"
     "  s = s .. char(65 + i % 26)\n"
     "  if #s > 40 then s = sub(s, 21) end\n"
     "  local t = sub(s, 1, 3)\n"
     "  if t == 'ABC' then n = n + 1 end\n"
     "  if t < 'M' then n = n + 2 end\n"
     "end\n"
     "return n\n"},
    {"int_arrays",
     "PIN P\nINT A[256], B[256], I, S\n"
     "FOR I = 0 TO 255 : A[I] = I * 3 : NEXT\n"
     "S = 0\n"
     "FOR I = 0 TO 255 : S = S + A[I] : NEXT\n"
     "B = A\n"
     "FOR I = 0 TO 255 : B[I] = A[255 - I] : NEXT\n",
     "for i = 1, 256 do a[i] = (i - 1) * 3 end\n"
     "local s = 0\n"
     "for i = 1, 256 do s = s + a[i] end\n"
     "for i = 1, 256 do b[i] = a[i] end\n"
     "for i = 1, 256 do b[i] = a[257 - i] end\n"
     "return s\n"},
    {"while_if_switch",
     "PIN P\nINT K, N, M\n"
     "K = 0 : N = 0\n"
     "WHILE K < 500\n"
     "  K = K + 1\n"
     "  M = K % 5\n"
     "  SWITCH M\n"
     "  CASE 0: N = N + 1\n    BREAK\n"
     "  CASE 1: N = N + 3\n    BREAK\n"
     "  CASE 2: N = N - 1\n    BREAK\n"
     "  DEFAULT: N = N + 2\n"
     "  ENDSW\n"
     "  IF N > 1000 THEN N = 0\n"
     "WEND\n",
     "local k, n = 0, 0\n"
     "while k < 500 do\n"
     "  k = k + 1\n"
     "  local m = k % 5\n"
     "  if m == 0 then n = n + 1\n"
     "  elseif m == 1 then n = n + 3\n"
     "  elseif m == 2 then n = n - 1\n"
     "  else n = n + 2 end\n"
     "  if n > 1000 then n = 0 end\n"
     "end\n"
     "return n\n"},
};

void runWorkload(benchmark::State& state, const Workload& w) {
    Engine engine;
    TestHost host;
    std::string error;
    if (!engine.compile(w.script, error) || !engine.boot(host, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t statements = 0;
    for (auto _ : state) {
        if (!engine.onInputChange(host, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        statements += engine.runtime().stepCount;
    }
    state.counters["stmts/s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
    state.counters["stmts/event"] = static_cast<double>(statements) / static_cast<double>(state.iterations());
}

// Keeps each workload's best CPU time per event over the repetitions, in
// nanoseconds: on a shared machine the best run is the one least disturbed.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerEvent;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double ns = run.cpu_accumulated_time / static_cast<double>(run.iterations) * 1e9;
            const std::string name = run.run_name.function_name;
            const auto known = nsPerEvent.find(name);
            if (known == nsPerEvent.end() || ns < known->second) nsPerEvent[name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The Lua side: every workload as a function, timed in two rounds of 0.2 s
// of CPU time each; prints "name best-nanoseconds-per-call" lines.
std::string luaProgram() {
    std::string program =
        "local char, sub = string.char, string.sub\n"
        "local a, b = {}, {}\n"
        "local function time(name, f)\n"
        "  for _ = 1, 100 do f() end\n"
        "  local best = math.huge\n"
        "  for _ = 1, 2 do\n"
        "    local calls, start = 0, os.clock()\n"
        "    repeat\n"
        "      for _ = 1, 100 do f() end\n"
        "      calls = calls + 100\n"
        "    until os.clock() - start > 0.2\n"
        "    best = math.min(best, (os.clock() - start) / calls * 1e9)\n"
        "  end\n"
        "  print(name, best)\n"
        "end\n";
    for (const Workload& w : kWorkloads)
        program += std::string("time('") + w.name + "', function()\n" + w.lua + "end)\n";
    return program;
}

// Best of a run of the Lua program into `nsPerCall`.
void runLua(std::map<std::string, double>& nsPerCall) {
    const auto path = std::filesystem::temp_directory_path() / "velmo_interpreter_bench.lua";
    std::ofstream(path) << luaProgram();
    FILE* pipe = popen(("lua5.4 " + path.string()).c_str(), "r");
    if (pipe == nullptr) return;
    char name[64];
    double ns = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &ns) == 2) {
        const auto known = nsPerCall.find(name);
        if (known == nsPerCall.end() || ns < known->second) nsPerCall[name] = ns;
    }
    pclose(pipe);
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& state) { runWorkload(state, w); })
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    // Lua and velmo take turns, and each side keeps its best, so that a
    // change of load on a shared machine does not favour either.
    constexpr int kRounds = 4;
    std::map<std::string, double> lua;
    TimeKeeper keeper;
    for (int round = 0; round < kRounds; ++round) {
        runLua(lua);
        benchmark::RunSpecifiedBenchmarks(&keeper);
    }
    benchmark::Shutdown();
    std::printf("\n%-18s %14s %14s %14s\n", "workload", "velmo ns/event", "lua ns/event", "velmo / lua");
    for (const Workload& w : kWorkloads) {
        const auto mine = keeper.nsPerEvent.find(w.name);
        const auto theirs = lua.find(w.name);
        if (mine == keeper.nsPerEvent.end() || theirs == lua.end()) continue;
        std::printf("%-18s %14.0f %14.0f %14.2f\n", w.name, mine->second, theirs->second,
                    mine->second / theirs->second);
    }
    return 0;
}
