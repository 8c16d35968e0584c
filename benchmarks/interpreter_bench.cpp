// Speed of the interpreter on four workloads, each a script whose body runs
// at every input change of a digital part: an arithmetic FOR loop, string
// building with LEN / SUBSTR / comparisons, INT array fill / sum / copy
// loops, and WHILE / IF / SWITCH dispatch. The same four computations run
// in the same process run in Lua 5.4 and in LuaJIT's interpreter (lua5.4
// and luajit -joff as subprocesses timing themselves with os.clock) and as
// native C++ in this process; all four must give the same results. The
// table at the end gives velmo's time per event over each of theirs, all
// CPU time, each the best of its repetitions. In Lua the loop counters and
// temporaries are locals, its fastest form.
//
// A second table compares a handler that copies eight input pins to eight
// output pins one by one with the same copy written as one bus assignment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "interpreter/runtime.h"
#include "tests/support/engine_internals.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using velmo::Engine;
using velmo::testing::TestHost;

// A script variable cell whose value the computation leaves behind.
struct Result {
    const char* variable;
    int cell;
};

// The native computations take their sizes from here, so the compiler
// cannot fold them away.
volatile int kThousand = 1000, kTwoHundred = 200, kFiveHundred = 500, kArraySize = 256;

std::vector<double> nativeArithmetic() {
    const int n = kThousand;
    double s = 0;
    for (int i = 1; i <= n; ++i) s = s + i * 0.5 - (i % 7) * 2;
    return {s};
}

std::vector<double> nativeStrings() {
    const int count = kTwoHundred;
    char s[64];
    size_t length = 0;
    int n = 0;
    for (int i = 1; i <= count; ++i) {
        s[length++] = static_cast<char>(65 + i % 26);
        if (length > 40) {
            std::memmove(s, s + 20, length - 20);
            length -= 20;
        }
        char t[4] = {};
        std::memcpy(t, s, std::min<size_t>(length, 3));
        if (std::strcmp(t, "ABC") == 0) n += 1;
        if (std::strcmp(t, "M") < 0) n += 2;
    }
    return {static_cast<double>(n)};
}

std::vector<double> nativeArrays() {
    const int size = kArraySize;
    static long long a[256], b[256];
    for (int i = 0; i < size; ++i) a[i] = i * 3;
    long long s = 0;
    for (int i = 0; i < size; ++i) s += a[i];
    std::memcpy(b, a, sizeof a);
    for (int i = 0; i < size; ++i) b[i] = a[size - 1 - i];
    return {static_cast<double>(s), static_cast<double>(b[0])};
}

std::vector<double> nativeDispatch() {
    const int limit = kFiveHundred;
    long long k = 0, n = 0;
    while (k < limit) {
        k = k + 1;
        switch (k % 5) {
        case 0: n = n + 1; break;
        case 1: n = n + 3; break;
        case 2: n = n - 1; break;
        default: n = n + 2;
        }
        if (n > 1000) n = 0;
    }
    return {static_cast<double>(n)};
}

struct Workload {
    const char* name;
    const char* script;   // velmo: runs from the top at every event
    const char* lua;      // the same computation as the body of a Lua function, for Lua 5.4 and LuaJIT
    std::vector<Result> results;   // velmo's results, in the order the Lua function returns them
    std::vector<double> (*native)();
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
     "return s\n",
     {{"S", 0}}, nativeArithmetic},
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
     "return n\n",
     {{"N", 0}}, nativeStrings},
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
     "return s, b[1]\n",
     {{"S", 0}, {"B", 0}}, nativeArrays},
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
     "return n\n",
     {{"N", 0}}, nativeDispatch},
};

// A handler copying the eight D pins to the eight Q pins, one pin at a time
// and as one bus assignment.
const char* const kPinsOneByOne =
    "PIN D[8], Q[8]\n"
    "Q[0] = D[0] : Q[1] = D[1] : Q[2] = D[2] : Q[3] = D[3]\n"
    "Q[4] = D[4] : Q[5] = D[5] : Q[6] = D[6] : Q[7] = D[7]\n";
const char* const kPinsAsBus =
    "PIN D[8], Q[8]\n"
    "Q = D\n";

// velmo's results of each workload, read after its first event.
std::map<std::string, std::vector<double>> velmoResults;

void runScript(benchmark::State& state, const char* name, const char* script, const std::vector<Result>& results) {
    Engine engine;
    TestHost host;
    for (int pin = 0; pin < 8; ++pin) host.setPin(pin, pin % 3 == 0 ? 1 : 0);
    std::string error;
    if (!engine.compile(script, error) || !engine.boot(host, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t statements = 0;
    for (auto _ : state) {
        if (!engine.onInputChange(host, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        statements += runtimeOf(engine).stepCount;
        host.drives.clear();
    }
    const velmo::Runtime& rt = runtimeOf(engine);
    std::vector<double>& values = velmoResults[name];
    values.clear();
    for (const Result& r : results)
        values.push_back(rt.cells[rt.program.cellOf(rt.program.names.at(r.variable)) + r.cell].number);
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
            keepBest(nsPerEvent, run.run_name.function_name, ns);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    static void keepBest(std::map<std::string, double>& best, const std::string& name, double ns) {
        const auto known = best.find(name);
        if (known == best.end() || ns < known->second) best[name] = ns;
    }
};

// The best time per call of every workload, and the results it gave.
struct PeerTimes {
    std::map<std::string, double> nsPerCall;
    std::map<std::string, std::vector<double>> results;
};

// The Lua side: every workload as a function, timed in two rounds of 0.2 s
// of CPU time each; prints "name best-nanoseconds-per-call results..." lines.
// The program runs unchanged under Lua 5.4 and LuaJIT.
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
        "  local line = name .. ' ' .. string.format('%.17g', best)\n"
        "  for _, r in ipairs({f()}) do line = line .. ' ' .. string.format('%.17g', r) end\n"
        "  print(line)\n"
        "end\n";
    for (const Workload& w : kWorkloads)
        program += std::string("time('") + w.name + "', function()\n" + w.lua + "end)\n";
    return program;
}

// One run of the Lua program under `interpreter`, kept in `peer`; false
// when the interpreter did not run to the end (missing, or a Lua error),
// which it says on stderr.
bool runLua(const std::string& interpreter, PeerTimes& peer) {
    const auto path = std::filesystem::temp_directory_path() / "velmo_interpreter_bench.lua";
    std::ofstream(path) << luaProgram();
    FILE* pipe = popen((interpreter + " " + path.string()).c_str(), "r");
    if (pipe == nullptr) return false;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char name[64];
        int used = 0;
        double ns = 0;
        if (std::sscanf(line, "%63s %lf%n", name, &ns, &used) != 2) continue;
        TimeKeeper::keepBest(peer.nsPerCall, name, ns);
        std::vector<double>& results = peer.results[name];
        results.clear();
        double r = 0;
        int more = 0;
        for (const char* at = line + used; std::sscanf(at, "%lf%n", &r, &more) == 1; at += more) results.push_back(r);
    }
    const int status = pclose(pipe);
    std::filesystem::remove(path);
    if (status == 0) return true;
    std::fprintf(stderr, "%s did not run the workloads to the end (status %d)\n", interpreter.c_str(), status);
    return false;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The native computations, timed like the Lua ones.
void runNative(PeerTimes& peer) {
    for (const Workload& w : kWorkloads) {
        for (int k = 0; k < 100; ++k) benchmark::DoNotOptimize(w.native());
        for (int round = 0; round < 2; ++round) {
            int64_t calls = 0;
            const double start = cpuSeconds();
            double elapsed = 0;
            do {
                for (int k = 0; k < 100; ++k) benchmark::DoNotOptimize(w.native());
                calls += 100;
                elapsed = cpuSeconds() - start;
            } while (elapsed < 0.2);
            TimeKeeper::keepBest(peer.nsPerCall, w.name, elapsed / static_cast<double>(calls) * 1e9);
        }
        peer.results[w.name] = w.native();
    }
}

std::string resultText(const std::vector<double>& results) {
    std::string text;
    char number[32];
    for (double r : results) {
        std::snprintf(number, sizeof number, " %.17g", r);
        text += number;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& state) {
            runScript(state, w.name, w.script, w.results);
        })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pins_one_by_one", [](benchmark::State& state) {
        runScript(state, "pins_one_by_one", kPinsOneByOne, {});
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pins_as_bus", [](benchmark::State& state) {
        runScript(state, "pins_as_bus", kPinsAsBus, {});
    })->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    // The peers and velmo take turns, and each side keeps its best, so that
    // a change of load on a shared machine does not favour any of them.
    constexpr int kRounds = 4;
    PeerTimes lua, luajit, native;
    TimeKeeper keeper;
    bool peersRan = true;
    for (int round = 0; round < kRounds; ++round) {
        peersRan = runLua("lua5.4", lua) && peersRan;
        peersRan = runLua("luajit -joff", luajit) && peersRan;
        runNative(native);
        benchmark::RunSpecifiedBenchmarks(&keeper);
    }
    benchmark::Shutdown();

    // Every side of every workload must have run and given its results;
    // a side that did not is named, and the run fails.
    bool agree = peersRan;
    std::printf("\n%-18s %9s %9s %9s %9s %8s %8s %8s\n", "workload", "velmo ns", "lua ns", "luajit ns", "C ns",
                "/ lua", "/ luajit", "/ C");
    for (const Workload& w : kWorkloads) {
        const auto mine = keeper.nsPerEvent.find(w.name);
        std::string missing;
        if (mine == keeper.nsPerEvent.end() || velmoResults[w.name].size() != w.results.size()) missing += " velmo";
        for (const auto& [peer, times] : {std::pair{"lua5.4", &lua}, {"luajit", &luajit}, {"C", &native}}) {
            if (!times->nsPerCall.count(w.name) || times->results[w.name].size() != w.results.size())
                missing += std::string(" ") + peer;
        }
        if (!missing.empty()) {
            std::printf("%-18s did not run on:%s\n", w.name, missing.c_str());
            agree = false;
            continue;
        }
        const double l = lua.nsPerCall[w.name], j = luajit.nsPerCall[w.name], c = native.nsPerCall[w.name];
        std::printf("%-18s %9.0f %9.0f %9.0f %9.0f %8.2f %8.2f %8.2f\n", w.name, mine->second, l, j, c,
                    mine->second / l, mine->second / j, mine->second / c);
        const std::string expected = resultText(velmoResults[w.name]);
        for (const auto& [peer, times] : {std::pair{"lua5.4", &lua}, {"luajit", &luajit}, {"C", &native}}) {
            const std::string theirs = resultText(times->results[w.name]);
            if (theirs == expected) continue;
            std::printf("  results differ: velmo%s, %s%s\n", expected.c_str(), peer, theirs.c_str());
            agree = false;
        }
    }
    const auto single = keeper.nsPerEvent.find("pins_one_by_one");
    const auto bus = keeper.nsPerEvent.find("pins_as_bus");
    if (single != keeper.nsPerEvent.end() && bus != keeper.nsPerEvent.end()) {
        std::printf("\n8 pins one by one %9.0f ns/event, as a bus %9.0f ns/event: %.2f\n", single->second,
                    bus->second, single->second / bus->second);
    } else {
        std::printf("\nthe pin copy did not run one by one or as a bus\n");
        agree = false;
    }
    return agree ? 0 : 1;
}
