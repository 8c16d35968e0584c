// The test bench's kernel against the script it runs: a 4-bit counter
// clocked at 10 MHz for 2 ms of simulated time (40,000 clock edges), run
//   1. as a script part loaded from the model library, through every slot
//      (the path every bench takes);
//   2. as the same counter written in C++ on the same kernel (the kernel
//      alone);
//   3. as the script on the engine alone, Engine::onInputChange and
//      onCallback with a test host (the script alone, no kernel).
// Each takes turns with the others over several rounds; the best round of
// each counts. Printed: clock edges and kernel events per second, and the
// ratios, among them the kernel's own share of a slot-path edge (1 minus
// engine alone over slot path).
//
//   build-rel/benchmarks/testbench_kernel_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/quiet_parts.h"
#include "model/script_source.h"
#include "testbench/circuit/bench_part.h"
#include "testbench/circuit/kernel.h"
#include "testbench/circuit/model_library.h"
#include "testbench/circuit/stimuli.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {

using namespace velmo::testbench;

constexpr Picoseconds kPeriod = 100000;              // 10 MHz
constexpr Picoseconds kRunTime = 2000000000;         // 2 ms
constexpr Picoseconds kTpd = 5000;
constexpr int kEdges = static_cast<int>(2 * kRunTime / kPeriod);

const char* const kCounter = R"(
PIN CLK, RST, EN
PIN Q[4]
PIN CO
NPROP TPD = 5n
INT COUNT = 0
ON BOOT
  Q = 0
  CO = 0
ENDON
ON EVENT EI_INPUT
  IF RST = 1 THEN
    COUNT = 0
  ELIF CLK = POSEDGE AND EN = 1 THEN
    COUNT = (COUNT + 1) MOD 16
  ENDIF
  Q = COUNT AFTER TPD
  CO = COUNT = 15 AND EN = 1 AFTER TPD
ENDON
)";

// What a run did, besides its time: the clock edges it saw and the level
// changes of each output (Q0..Q3, CO), which every way of running the
// counter must give alike.
struct Outcome {
    bool ran = false;
    uint64_t edges = 0;
    std::vector<uint64_t> changes = std::vector<uint64_t>(5);
    bool operator==(const Outcome&) const = default;
};

struct Figures {
    double seconds = 1e300;
    uint64_t events = 0;
    Outcome outcome;
};

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Nets {
    NetId clk, rst, en, q[4], co;
};

Nets addNets(Kernel& k) {
    Nets n;
    n.clk = k.addNet("clk");
    n.rst = k.addNet("rst");
    n.en = k.addNet("en");
    for (int i = 0; i < 4; ++i) n.q[i] = k.addNet(std::string("q").append(std::to_string(i)));
    n.co = k.addNet("co");
    return n;
}

std::unique_ptr<Element> addStimuli(Kernel& k, const Nets& n) {
    placePull(k, n.en, Level::High, "en");
    k.drive(k.addDriver(n.rst, "rst"), Drive::strong(Level::Low), 0);
    StimulusLine clock;
    clock.kind = StimulusLine::Kind::Clock;
    clock.period = kPeriod;
    clock.highTime = kPeriod / 2;
    clock.delay = kPeriod / 2;
    return placeStimulus(k, clock, {n.clk}, "clk");
}

// Counts the clock's edges and the outputs' changes on a kernel.
class OutcomeWatcher final : public NetWatcher {
public:
    OutcomeWatcher(Kernel& k, const Nets& n) : n_(n) {
        k.watch(n.clk, this);
        for (NetId q : n.q) k.watch(q, this);
        k.watch(n.co, this);
    }
    void netChanged(Kernel& k, NetId net, Level before) override {
        if (k.level(net) == before) return;
        // The clock's first level, from floating, is no edge.
        if (net == n_.clk && before != Level::Floating) ++outcome.edges;
        for (int i = 0; i < 4; ++i)
            if (net == n_.q[i]) ++outcome.changes[i];
        if (net == n_.co) ++outcome.changes[4];
    }
    Outcome outcome;

private:
    Nets n_;
};

using Quiet = velmo::benchmarks::QuietParts;

Figures slotPath(const ModelLibrary& library) {
    Kernel k;
    const Nets n = addNets(k);
    auto clock = addStimuli(k, n);
    PartSetup setup;
    setup.name = "XU1";
    std::vector<velmo::PropertyLine> lines;
    std::string error;
    velmo::encodeScriptProperties(kCounter, velmo::HdlEncoding::Base64, 100000, lines, error);
    PartProperties properties;
    for (const auto& l : lines) properties[l.name] = l.value;
    setup.properties = std::make_shared<const PartProperties>(std::move(properties));
    setup.pins = {{"CLK", n.clk}, {"RST", n.rst}, {"EN", n.en}, {"Q0", n.q[0]}, {"Q1", n.q[1]},
                  {"Q2", n.q[2]}, {"Q3", n.q[3]}, {"CO", n.co}};
    Quiet quiet;
    BenchPart part(library, k, setup, quiet);
    OutcomeWatcher watcher(k, n);
    if (!part.setupDigital()) return {};
    const auto start = std::chrono::steady_clock::now();
    watcher.outcome.ran = k.run(kRunTime) == RunEnd::Finished;
    return {since(start), k.eventCount(), watcher.outcome};
}

// The counter in C++, waking on every change of its inputs as the script
// part does and driving its five outputs TPD later.
class NativeCounter final : public Element, public NetWatcher {
public:
    NativeCounter(Kernel& k, const Nets& n) : n_(n) {
        for (int i = 0; i < 4; ++i) q_[i] = k.addDriver(n.q[i], "q");
        co_ = k.addDriver(n.co, "co");
        for (NetId in : {n.clk, n.rst, n.en}) k.watch(in, this);
    }
    void netChanged(Kernel& k, NetId net, Level before) override {
        if (!pending_) {
            pending_ = true;
            k.wakeAt(k.now(), this, 0);
        }
        if (net == n_.clk) rose_ = before == Level::Low && k.level(net) == Level::High;
    }
    void wake(Kernel& k, int64_t) override {
        pending_ = false;
        const bool en = k.level(n_.en) == Level::High;
        if (k.level(n_.rst) == Level::High) count_ = 0;
        else if (rose_ && en) count_ = (count_ + 1) % 16;
        rose_ = false;
        for (int i = 0; i < 4; ++i)
            k.drive(q_[i], Drive::strong((count_ >> i) & 1 ? Level::High : Level::Low), k.now() + kTpd);
        k.drive(co_, Drive::strong(count_ == 15 && en ? Level::High : Level::Low), k.now() + kTpd);
    }

private:
    Nets n_;
    DriverId q_[4], co_;
    int count_ = 0;
    bool pending_ = false, rose_ = false;
};

Figures nativePart() {
    Kernel k;
    const Nets n = addNets(k);
    auto clock = addStimuli(k, n);
    NativeCounter counter(k, n);
    OutcomeWatcher watcher(k, n);
    const auto start = std::chrono::steady_clock::now();
    watcher.outcome.ran = k.run(kRunTime) == RunEnd::Finished;
    return {since(start), k.eventCount(), watcher.outcome};
}

Figures engineAlone() {
    velmo::Engine engine;
    velmo::testing::TestHost host;
    std::string error;
    if (!engine.compile(kCounter, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    host.properties["TPD"] = "5n";
    for (int pin = 0; pin < 8; ++pin) host.setPin(pin, pin == 2 ? 1 : 0);
    host.settlePins();
    Outcome outcome;
    // The outputs' levels as driven, pins 3..7 (Q0..Q3, CO); -1 unset.
    int level[5] = {-1, -1, -1, -1, -1};
    const auto noteDrives = [&] {
        for (const auto& d : host.drives) {
            if (d.pin < 3 || d.pin > 7 || d.code == level[d.pin - 3]) continue;
            level[d.pin - 3] = d.code;
            ++outcome.changes[d.pin - 3];
        }
        host.drives.clear();
    };
    if (!engine.boot(host, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    noteDrives();
    host.callbacks.clear();
    const auto start = std::chrono::steady_clock::now();
    uint64_t events = 0;
    bool ok = true;
    for (int edge = 0; edge < kEdges && ok; ++edge) {
        host.now = (kPeriod / 2) * (edge + 1) * 1e-12;
        host.setPin(0, edge % 2 == 0 ? 1 : 0);
        ok = engine.onInputChange(host, error);
        host.settlePins();
        ++events;
        ++outcome.edges;
        // The delayed drives come back as callbacks, as the library asks.
        std::vector<velmo::testing::TestHost::CallbackRequest> due;
        due.swap(host.callbacks);
        host.now += kTpd * 1e-12;
        for (const auto& c : due) {
            ok = engine.onCallback(host, c.id, error) && ok;
            ++events;
        }
        noteDrives();
    }
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    outcome.ran = ok;
    return {since(start), events, outcome};
}

}  // namespace

int main() {
    ModelLibrary library;
    std::string error;
    if (!library.open(VELMO_MODEL_LIBRARY, error)) {
        std::fprintf(stderr, "testbench_kernel_bench: %s\n", error.c_str());
        return 1;
    }
    Figures slot, native, engine;
    for (int round = 0; round < 5; ++round) {
        const Figures s = slotPath(library), n = nativePart(), e = engineAlone();
        if (s.seconds < slot.seconds) slot = s;
        if (n.seconds < native.seconds) native = n;
        if (e.seconds < engine.seconds) engine = e;
    }
    auto line = [](const char* what, const Figures& f) {
        const double edges = static_cast<double>(f.outcome.edges);
        std::printf("%-44s %8.2f M clock edges/s  %8.2f M events/s  %7.1f ns/edge\n", what, edges / f.seconds / 1e6,
                    static_cast<double>(f.events) / f.seconds / 1e6, f.seconds / edges * 1e9);
        std::printf("%-44s %8llu edges, output changes", "", static_cast<unsigned long long>(f.outcome.edges));
        for (uint64_t c : f.outcome.changes) std::printf(" %llu", static_cast<unsigned long long>(c));
        std::printf("\n");
    };
    std::printf("4-bit counter at 10 MHz, %d clock edges, best of 5 rounds\n", kEdges);
    line("script part through the slots (bench)", slot);
    line("C++ counter on the same kernel", native);
    line("script on the engine alone (test host)", engine);
    std::printf("slot path / C++ counter:             %6.2f x the time\n", slot.seconds / native.seconds);
    std::printf("slot path / engine alone:            %6.2f x the time\n", slot.seconds / engine.seconds);
    std::printf("kernel and slots' share of an edge:  %6.1f %% (the script's: %.1f %%)\n",
                100 * (1 - engine.seconds / slot.seconds), 100 * engine.seconds / slot.seconds);
    // The three counters must have run and counted alike, or the figures
    // compare different work.
    bool alike = true;
    for (const auto& [what, f] : {std::pair{"the slot path", &slot}, {"the C++ counter", &native}, {"the engine alone", &engine}}) {
        if (!f->outcome.ran || f->outcome.edges == 0 || f->outcome.changes[0] == 0) {
            std::printf("%s did not run to the end\n", what);
            alike = false;
        } else if (!(f->outcome == native.outcome)) {
            std::printf("%s did not count as the C++ counter did\n", what);
            alike = false;
        }
    }
    return alike ? 0 : 1;
}
