// An analogue part through a transient run, as the solver drives it: per
// timepoint a timestep decision, three Newton loads and an accept, against a
// small solved circuit. The part is a typical analogue script: two outputs
// (a voltage output slewing after its input and a current output), one live
// input and a comparator pin.
//
// Figures: accepted timepoints per second; script evaluations per timepoint
// (loads with their probe runs, step-control trials and the accept); heap
// allocations per load once the first timepoint is done, which must be 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "model/hdl_model.h"
#include "model/script_source.h"

namespace {

size_t allocations = 0;   // operator new calls so far

}  // namespace

// Out of line, so that the compiler pairs every new with its delete and not
// with the malloc and free inside them.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr char script[] =
    "NODE LIVE IN\n"
    "NODE V(OUT) = 0, I(BIAS) = 0\n"
    "PIN CMP\n"
    "FLOAT SCALE\n"
    "SCALE = TDSCALE               ' one system-value read per evaluation: the bench counts them\n"
    "OUT = 2 * V(IN) AFTER 10u     ' follows the input with a 10 us slew\n"
    "BIAS = 1m * V(IN)\n"
    "CMP = V(IN) > 2.5\n";

class BenchPin : public DigitalPin {
public:
    int state() override { return 0; }
    bool isRising() override { return false; }
    bool isFalling() override { return false; }
    void driveLevel(int64_t, bool) override {}
    void driveState(int64_t, int) override {}
};

class BenchPart : public PartInstance {
public:
    std::map<std::string, std::string> properties;
    BenchPin comparator;
    int errors = 0;

    const char* propertyText(const char* name, int) override {
        auto it = properties.find(name);
        return it == properties.end() ? nullptr : it->second.c_str();
    }
    int analogNode(const char* pinName, int) override {
        const std::string name = pinName;
        return name == "IN" ? 1 : name == "OUT" ? 2 : name == "BIAS" ? 3 : 0;
    }
    DigitalPin* digitalPin(const char* pinName, int) override {
        return std::string(pinName) == "CMP" ? &comparator : nullptr;
    }
    void logMessage(const char*, ...) override {}
    void warningMessage(const char*, ...) override {}
    void errorMessage(const char*, ...) override { ++errors; }
};

class BenchDigital : public DigitalCircuit {
public:
    size_t systemValueReads = 0;
    void systemValue(double* value, int) override {
        ++systemValueReads;
        *value = 1.0;
    }
    void scheduleCallback(int64_t, IDSIMMODEL*, int32_t) override {}
};

// Nodes 1 IN, 2 OUT, 3 BIAS. IN is driven by a 1 kHz sine around 2.5 V
// through 1 Ohm; OUT and BIAS are loaded with 1 kOhm to ground.
class BenchCircuit : public AnalogCircuit {
public:
    static constexpr int nodes = 4;
    double g[nodes][nodes] = {};
    double rhs[nodes] = {};
    double solution[nodes] = {};

    double* rhsElement(int node) override { return &rhs[node]; }
    double* matrixElement(int row, int column) override { return &g[row][column]; }
    void requestTimepoint(double) override {}

    void clear() {
        for (auto& row : g)
            for (double& x : row) x = 0;
        for (double& x : rhs) x = 0;
    }
    void stampSurroundings(double time) {
        const double source = 2.5 + 2.0 * std::sin(2 * 3.141592653589793 * 1e3 * time);
        g[1][1] += 1.0;
        rhs[1] += source;
        g[2][2] += 1e-3;
        g[3][3] += 1e-3;
    }
    // Gaussian elimination on nodes 1..3.
    void solve() {
        double a[3][4];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) a[r][c] = g[r + 1][c + 1];
            a[r][3] = rhs[r + 1];
        }
        for (int k = 0; k < 3; ++k)
            for (int r = k + 1; r < 3; ++r) {
                const double f = a[r][k] / a[k][k];
                for (int c = k; c < 4; ++c) a[r][c] -= f * a[k][c];
            }
        for (int r = 2; r >= 0; --r) {
            double x = a[r][3];
            for (int c = r + 1; c < 3; ++c) x -= a[r][c] * solution[c + 1];
            solution[r + 1] = x / a[r][r];
        }
    }
};

void AnaloguePartTransient(benchmark::State& state) {
    auto part = std::make_unique<BenchPart>();
    std::vector<velmo::PropertyLine> lines;
    std::string error;
    velmo::encodeScriptProperties(script, velmo::HdlEncoding::Base64, 200, lines, error);
    for (const auto& line : lines) part->properties[line.name] = line.value;
    auto digital = std::make_unique<BenchDigital>();
    auto circuit = std::make_unique<BenchCircuit>();
    auto model = std::make_unique<HdlModel>("AMP|IN|OUT|BIAS", true);
    model->setup(part.get(), circuit.get());
    model->setup(part.get(), digital.get());

    double time = 0;
    size_t loads = 0, loadAllocations = 0, timepoints = 0;
    auto timepoint = [&](bool measured) {
        for (int iteration = 0; iteration < 3; ++iteration) {
            circuit->clear();
            circuit->stampSurroundings(time);
            const size_t before = allocations;
            model->load(time, 0, circuit->solution, nullptr);
            if (measured) {
                loadAllocations += allocations - before;
                ++loads;
            }
            circuit->solve();
        }
        model->accept(time, circuit->solution);
        double step = 1e-6;
        model->timestepLimit(time, &step);
        time += step;
    };
    timepoint(false);   // the first timepoint boots the script and sizes everything

    const size_t readsAtStart = digital->systemValueReads;
    for (auto _ : state) {
        timepoint(true);
        ++timepoints;
    }
    if (part->errors != 0) state.SkipWithError("the script failed");
    state.counters["timepoints/s"] = benchmark::Counter(static_cast<double>(timepoints), benchmark::Counter::kIsRate);
    state.counters["evaluations/timepoint"] =
        static_cast<double>(digital->systemValueReads - readsAtStart) / static_cast<double>(timepoints);
    state.counters["allocations/load"] = static_cast<double>(loadAllocations) / static_cast<double>(loads);
    state.counters["simulated_ms"] = time * 1e3;
}
BENCHMARK(AnaloguePartTransient)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
