// Compile + boot + a fuzz-chosen sequence of input changes, callbacks and
// analogue evaluations, through the engine's facade as the model uses it.
// Any crash, sanitizer report, leak, hang past the per-input timeout or
// memory past the RSS limit is a fault: the library must survive every
// script.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "interpreter/runtime.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"
#include "velmo/host.h"

namespace {

using velmo::fuzz::FuzzInput;

// A simulator in miniature: pins the steps set, node voltages the steps
// choose, and the callbacks the script asks for in time order. Drives and
// log lines are only counted.
class FuzzHost final : public velmo::Host {
public:
    int64_t nowPs = 0;
    std::vector<int> levels, previous;
    std::vector<double> voltages = std::vector<double>(8, 0.0);
    std::multimap<int64_t, int> callbacks;
    size_t drives = 0, lines = 0;

    int readPin(int pin, int& before) override {
        if (pin < 0 || static_cast<size_t>(pin) >= levels.size()) return before = -1;
        before = previous[pin];
        return levels[pin];
    }
    void drivePin(int, int) override { ++drives; }
    void setCallback(double delay, int id) override {
        // As the simulator does: picoseconds, truncated; far-off times wait
        // at the end of time.
        const double ps = delay / 1e-12;
        const int64_t at = !(ps < 9e18) ? INT64_MAX : velmo::fuzz::later(nowPs, static_cast<int64_t>(ps > 0 ? ps : 0));
        callbacks.emplace(at, id);
    }
    double timeNow() override { return static_cast<double>(nowPs) * 1e-12; }
    double tdScale() override { return 1.0; }
    double nodeVoltage(int node) override { return node >= 0 && node < 8 ? voltages[node] : 0.0; }
    void requestBreak(double) override {}
    double nodeCurrent(int output) override { return output * 1e-3; }
    double nodeVoltageAt(int node, double) override { return nodeVoltage(node); }
    double nodeVoltageLive(int node) override { return nodeVoltage(node); }
    bool getProperty(const std::string& name, std::string& text) override {
        if (name.empty() || name[0] != 'P') return false;
        text = name.substr(1);   // property PX reads "X": a few good and bad values
        return true;
    }
    void logMessage(const std::string&) override { ++lines; }
};

// Each step costs at most one delivery; a script that runs every delivery
// to the statement limit still ends well inside the per-input timeout.
constexpr int kMaxDeliveries = 64;
constexpr int64_t kMaxStatements = 8000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    velmo::Engine engine;
    std::string error;
    if (!engine.compile(input.text, error)) return 0;
    FuzzHost host;
    const size_t pins = engine.pinNames().size();
    host.levels.assign(pins, -1);
    host.previous.assign(pins, -1);
    const bool analogue = engine.hasNodes();
    bool alive = analogue || engine.boot(host, error);
    int64_t statements = runtimeOf(engine).stepCount;
    for (int delivered = 0; alive && delivered < kMaxDeliveries && statements < kMaxStatements && !input.done();
         ++delivered) {
        const uint8_t step = input.next();
        switch (step % 5) {
        case 0: {   // an input change
            host.previous = host.levels;
            if (pins > 0) host.levels[input.next() % pins] = input.next() % 3 - 1;
            host.nowPs = velmo::fuzz::later(host.nowPs, input.next() * 1000);
            alive = engine.onInputChange(host, error);
            break;
        }
        case 1: {   // the next callback
            if (host.callbacks.empty()) break;
            const auto next = host.callbacks.begin();
            const int id = next->second;
            if (next->first > host.nowPs) host.nowPs = next->first;
            host.callbacks.erase(next);
            alive = engine.onCallback(host, id, error);
            break;
        }
        case 2:     // a tentative analogue evaluation
        case 3: {   // an accepted timepoint
            host.nowPs = velmo::fuzz::later(host.nowPs, (step >> 3) * 1000000);
            host.voltages[input.next() % 8] = static_cast<int8_t>(input.next()) / 16.0;
            const double t = host.timeNow();
            alive = engine.runAt(host, t, error, (step & 4) != 0);
            if (alive && step % 5 == 3) engine.commit(host);
            break;
        }
        default: {  // the analogue step control
            const double t = host.timeNow();
            engine.limitStep(host, t, engine.nextBreakTime(t) - t + 1e-9);
            engine.maxStep();
            for (int k = 0; k < static_cast<int>(engine.analogOutputs().size()); ++k) engine.rampValue(k, t);
            break;
        }
        }
        statements += runtimeOf(engine).stepCount;
    }
    return 0;
}
