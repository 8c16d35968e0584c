// Throughput of the serial engines: 10,000 I2C bytes and 10,000 SPI words
// pushed edge by edge through Engine::onInputChange, with a script that
// handles every bus event. Each bus run is paired with the same edges on a
// part without the bus block, which shows what the engine adds to the plain
// input-change delivery.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/buses/i2c_master_steps.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using velmo::Engine;
using velmo::testing::I2cMasterSteps;
using velmo::testing::TestHost;

struct Edge {
    int pin;
    int level;
};

constexpr int kTransfers = 10000;

// Records the master's pin changes for replay. SDA is the master's own
// output; the part's pulls are not needed to keep it going, so the line the
// master samples is its own SDA.
class EdgeWire {
public:
    static constexpr int kSda = 0, kScl = 1;
    std::vector<Edge> edges;

    int line() const { return sda_; }

protected:
    void sda(int level) {
        if (level != sda_) edges.push_back({kSda, sda_ = level});
    }
    void scl(int level) { edges.push_back({kScl, level}); }

private:
    int sda_ = 1;
};

// Transactions of ten bytes: address, register, four data bytes, a repeated
// START with the read address, three bytes read.
std::vector<Edge> i2cWorkload() {
    I2cMasterSteps<EdgeWire> bus;
    for (int t = 0; t < kTransfers / 10; ++t) {
        bus.start();
        bus.address(0x50, false);
        bus.writeByte(t % 16);
        for (int i = 0; i < 4; ++i) bus.writeByte((t + i) & 0xFF);
        bus.start();
        bus.address(0x50, true);
        bus.readByte(true);
        bus.readByte(true);
        bus.readByte(false);
        bus.stop();
    }
    return std::move(bus.edges);
}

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

const char* const kI2cPart = R"(
PIN SDA, SCL
INT REG[16]
INT N
I2C SDA, SCL ADDRESS $50 REGISTERS REG
ON EVENT EI_I2CSTART
  N = N + 1
ENDON
ON EVENT EI_I2CWRITE
  N = N + I2CDATA
ENDON
ON EVENT EI_I2CREAD
  I2CDATA = I2CDATA + 1
ENDON
ON EVENT EI_I2CSTOP
  N = N + 1
ENDON
)";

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

void BM_I2cBytes(benchmark::State& state) { runEdges(state, kI2cPart, kI2cIdle, i2cWorkload()); }
void BM_I2cEdgesWithoutBus(benchmark::State& state) {
    runEdges(state, withoutBus(kI2cPart, "I2C"), kI2cIdle, i2cWorkload());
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
