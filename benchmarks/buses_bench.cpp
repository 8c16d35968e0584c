// Throughput of the serial engines: 10,000 I2C bytes and 10,000 SPI words
// pushed edge by edge through Engine::onInputChange, with a script that
// handles every bus event. Each bus run is paired with the same edges on a
// part without the bus block, which shows what the engine adds to the plain
// input-change delivery.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "benchmarks/i2c_workload.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using velmo::Engine;
using velmo::benchmarks::Edge;
using velmo::benchmarks::i2cEdges;
using velmo::benchmarks::kI2cPart;
using velmo::testing::TestHost;

constexpr int kTransfers = 10000;

// Mode 0, 8-bit words, ten words per selection.
std::vector<Edge> spiWorkload() {
    constexpr int kCs = 0, kSck = 1, kMosi = 2;
    std::vector<Edge> edges;
    int mosi = 0;
    for (int s = 0; s < kTransfers / 10; ++s) {
        edges.push_back({kCs, 0});
        for (int w = 0; w < 10; ++w) {
            const int word = (s * 10 + w) & 0xFF;
            for (int i = 7; i >= 0; --i) {
                const int b = (word >> i) & 1;
                if (b != mosi) edges.push_back({kMosi, mosi = b});
                edges.push_back({kSck, 1});
                edges.push_back({kSck, 0});
            }
        }
        edges.push_back({kCs, 1});
    }
    return edges;
}

const char* const kSpiPart = R"(
PIN CS, SCK, MOSI, MISO
INT N
SPI CS, SCK, MOSI, MISO MODE 0
ON EVENT EI_SPISTART
  SPIOUT = $A5
ENDON
ON EVENT EI_SPIDATA
  SPIOUT = SPIIN + 1
  N = N + 1
ENDON
ON EVENT EI_SPISTOP
  N = N + SPICOUNT
ENDON
)";

// The same parts without their bus block: only EI_INPUT is delivered.
std::string withoutBus(const std::string& script, const std::string& blockWord) {
    std::string out;
    size_t begin = 0;
    while (begin < script.size()) {
        size_t end = script.find('\n', begin);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(begin, end - begin);
        if (line.rfind(blockWord + " ", 0) != 0) out += line + "\n";
        begin = end + 1;
    }
    return out;
}

void runEdges(benchmark::State& state, const std::string& script, const std::vector<int>& idleLevels,
              const std::vector<Edge>& edges) {
    Engine engine;
    TestHost host;
    std::string error;
    if (!engine.compile(script, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (size_t pin = 0; pin < idleLevels.size(); ++pin) host.setPin(static_cast<int>(pin), idleLevels[pin]);
    host.settlePins();
    if (!engine.boot(host, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        for (const Edge& e : edges) {
            host.now += 2.5e-6;
            host.setPin(e.pin, e.level);
            if (!engine.onInputChange(host, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            host.previousLevels[e.pin] = e.level;
        }
        state.PauseTiming();
        host.drives.clear();
        state.ResumeTiming();
    }
    state.counters["transfers/s"] =
        benchmark::Counter(static_cast<double>(kTransfers) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["edges/transfer"] = static_cast<double>(edges.size()) / kTransfers;
}

const std::vector<int> kI2cIdle{1, 1};         // SDA, SCL
const std::vector<int> kSpiIdle{1, 0, 0, -1};  // CS, SCK, MOSI, MISO

void BM_I2cBytes(benchmark::State& state) { runEdges(state, kI2cPart, kI2cIdle, i2cEdges(kTransfers / 10)); }
void BM_I2cEdgesWithoutBus(benchmark::State& state) {
    runEdges(state, withoutBus(kI2cPart, "I2C"), kI2cIdle, i2cEdges(kTransfers / 10));
}
void BM_SpiWords(benchmark::State& state) { runEdges(state, kSpiPart, kSpiIdle, spiWorkload()); }
void BM_SpiEdgesWithoutBus(benchmark::State& state) {
    runEdges(state, withoutBus(kSpiPart, "SPI"), kSpiIdle, spiWorkload());
}

BENCHMARK(BM_I2cBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I2cEdgesWithoutBus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpiWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpiEdgesWithoutBus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
