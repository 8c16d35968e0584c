// The bench's bus masters against the bus engines alone:
//   I2C: 10,000 bytes in transactions of ten (address, register, four data
//        bytes, repeated START, address, three bytes read) at 400 kHz
//        1. through a whole bench: the I2C master, the kernel with its
//           pull-ups, the part's slots and its script (velmo run's path);
//        2. as the same transactions' edges on Engine::onInputChange with a
//           test host, as buses_bench drives the engine.
//   UART: 2,000 characters at 115200 baud into an echo part, each answered
//        1. through a whole bench: the port sends, the part echoes, the
//           port captures and decodes the answers;
//        2. as the same frames' edges on Engine::onInputChange, with the
//           sampling callbacks and the answer's delayed drives delivered to
//           Engine::onCallback in time order.
// The two paths take turns over several rounds; the best round of each
// counts. Printed: bytes per second on each path and their ratio.
//
//   build-rel/benchmarks/testbench_buses_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/i2c_workload.h"
#include "model/script_source.h"
#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/circuit/model_library.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using namespace velmo::testbench;
using velmo::benchmarks::Edge;
using velmo::benchmarks::kI2cPart;

constexpr int kI2cTransactions = 1000;   // ten bytes each
constexpr int kI2cBytes = 10 * kI2cTransactions;
constexpr int kUartCharacters = 2000;
constexpr double kBaud = 115200;

const char* const kEchoPart = R"(
PIN TX, RX
UART TX, RX BAUD 115200
ON EVENT EI_UARTRX
  SEND (UARTDATA + 1) & 255
ENDON
)";

struct Figures {
    double seconds = 1e300;
};

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string hex(int byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
    return text;
}

// The part line's script as HDL properties, as a part in the simulator
// carries it.
std::string partLine(const char* script, const char* pins) {
    std::vector<velmo::PropertyLine> lines;
    std::string error;
    velmo::encodeScriptProperties(script, velmo::HdlEncoding::Base64, 1000000, lines, error);
    std::string text = std::string("XU1 ") + pins + " PARAMS:";
    for (const auto& l : lines) text += " " + l.name + "=" + l.value;
    return text + "\n";
}

Figures throughBench(const ModelLibrary& library, const std::string& text) {
    BenchFile bench;
    std::string error;
    velmo::Diagnostic unread;
    if (!parseBench("bench.cir", text, bench, unread)) {
        std::fprintf(stderr, "%s\n", velmo::compilerLine(unread).c_str());
        return {};
    }
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    const BenchOutcome outcome = runBench(bench, library, BenchOptions{}, out);
    const double seconds = since(start);
    if (outcome.failed > 0 || outcome.passed == 0) std::fprintf(stderr, "%s", out.str().c_str());
    return {seconds};
}

std::string i2cBench() {
    std::string text = ".tran 1\n" + partLine(kI2cPart, "SDA=sda SCL=scl") +
                       ".pullup sda scl\n.i2cmaster m sda scl RATE=400k\n";
    for (int t = 0; t < kI2cTransactions; ++t) {
        text += ".i2c m 0 write 0x50 [" + hex(t % 16);
        for (int i = 0; i < 4; ++i) {
            text += ' ';
            text += hex(t + i);
        }
        text += "] read 0x50 3\n";
    }
    return text;
}

std::string uartBench() {
    std::string text = ".tran 1\n" + partLine(kEchoPart, "TX=txd RX=rxd") +
                       ".uartport p TX=rxd RX=txd BAUD=115200\n.uart p 10u";
    std::string expected;
    for (int c = 0; c < kUartCharacters; ++c) {
        text += c % 16 == 0 ? "\n+ [" : " ";
        text += hex(c);
        if (c % 16 == 15 || c + 1 == kUartCharacters) text += "]";
        expected += (c % 16 == 0 ? " [" : " ") + hex(c + 1) + (c % 16 == 15 || c + 1 == kUartCharacters ? "]" : "");
    }
    return text + "\n.uart p expect" + expected + "\n";
}

// ---- the engines alone ------------------------------------------------------

Figures i2cEngineAlone(const std::vector<Edge>& edges) {
    velmo::Engine engine;
    velmo::testing::TestHost host;
    std::string error;
    if (!engine.compile(kI2cPart, error)) return {};
    host.setPin(0, 1);
    host.setPin(1, 1);
    host.settlePins();
    engine.boot(host, error);
    const auto start = std::chrono::steady_clock::now();
    for (const Edge& e : edges) {
        host.now += 0.625e-6;
        host.setPin(e.pin, e.level);
        engine.onInputChange(host, error);
        host.previousLevels[e.pin] = e.level;
        host.drives.clear();
    }
    return {since(start)};
}

// The echo part's receive pin driven frame by frame, and every callback the
// engine asks for (samples, the answer's delayed drives) delivered in time
// order between the edges.
Figures uartEngineAlone() {
    velmo::Engine engine;
    velmo::testing::TestHost host;
    std::string error;
    if (!engine.compile(kEchoPart, error)) return {};
    host.setPin(1, 1);
    host.settlePins();
    engine.boot(host, error);
    struct Due {
        double time;
        int id;
        bool operator>(const Due& o) const { return time > o.time; }
    };
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    auto take = [&] {
        for (const auto& c : host.callbacks) due.push({c.time, c.id});
        host.callbacks.clear();
    };
    take();
    auto runUntil = [&](double t) {
        while (!due.empty() && due.top().time <= t) {
            const Due d = due.top();
            due.pop();
            host.now = d.time;
            engine.onCallback(host, d.id, error);
            take();
        }
        host.drives.clear();
    };
    const double bit = 1 / kBaud;
    int level = 1;
    double t = 10e-6;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < kUartCharacters; ++c) {
        for (int j = 0; j < 10; ++j) {
            const int next = j == 0 ? 0 : j == 9 ? 1 : ((c & 0xFF) >> (j - 1)) & 1;
            if (next != level) {
                runUntil(t);
                host.now = t;
                host.setPin(1, level = next);
                engine.onInputChange(host, error);
                host.settlePins();
                take();
            }
            t += bit;
        }
    }
    runUntil(t + 20 * bit);
    return {since(start)};
}

}  // namespace

int main() {
    ModelLibrary library;
    std::string error;
    if (!library.open(VELMO_MODEL_LIBRARY, error)) {
        std::fprintf(stderr, "testbench_buses_bench: %s\n", error.c_str());
        return 1;
    }
    const std::string i2c = i2cBench(), uart = uartBench();
    const std::vector<Edge> edges = velmo::benchmarks::i2cEdges(kI2cTransactions);
    Figures i2cBenchBest, i2cEngineBest, uartBenchBest, uartEngineBest;
    auto keep = [](Figures& best, const Figures& f) {
        if (f.seconds < best.seconds) best = f;
    };
    for (int round = 0; round < 5; ++round) {
        keep(i2cBenchBest, throughBench(library, i2c));
        keep(i2cEngineBest, i2cEngineAlone(edges));
        keep(uartBenchBest, throughBench(library, uart));
        keep(uartEngineBest, uartEngineAlone());
    }
    auto line = [](const char* what, int bytes, const Figures& f) {
        std::printf("%-56s %10.0f bytes/s\n", what, bytes / f.seconds);
    };
    std::printf("best of 5 rounds\n");
    line("I2C, 400 kHz: master, kernel, slots, script (bench)", kI2cBytes, i2cBenchBest);
    line("I2C: the same edges on the engine alone (test host)", kI2cBytes, i2cEngineBest);
    line("UART, 115200 baud, echoed: port, kernel, slots, script", kUartCharacters, uartBenchBest);
    line("UART: the same frames on the engine alone (test host)", kUartCharacters, uartEngineBest);
    std::printf("I2C  bench / engine alone: %6.2f x the time\n", i2cBenchBest.seconds / i2cEngineBest.seconds);
    std::printf("UART bench / engine alone: %6.2f x the time\n", uartBenchBest.seconds / uartEngineBest.seconds);
    return 0;
}
