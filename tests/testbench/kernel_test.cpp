// The digital kernel: resolution by strength, the order of one instant's
// delta cycles, and an instant that never settles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbench/circuit/bench_part.h"
#include "testbench/circuit/model_library.h"
#include "testbench/circuit/kernel.h"

namespace {

using namespace velmo::testbench;

constexpr Drive S0 = Drive::strong(Level::Low), S1 = Drive::strong(Level::High), SX = Drive::strong(Level::Undefined);
constexpr Drive W0 = Drive::weak(Level::Low), W1 = Drive::weak(Level::High), Z = Drive::released();

TEST(Kernel, ResolvesByStrength) {
    struct Case {
        std::vector<Drive> drives;
        Level level;
        int stateCode;   // as the part's pin reads it
    };
    const std::vector<Case> cases = {
        {{}, Level::Floating, 2},
        {{Z, Z}, Level::Floating, 2},
        {{S1}, Level::High, 15},
        {{S0, Z}, Level::Low, 13},
        {{W1}, Level::High, 7},
        {{W0, Z}, Level::Low, 5},
        {{S0, W1}, Level::Low, 13},        // strong beats weak
        {{W0, S1, W0}, Level::High, 15},
        {{S0, S1}, Level::Undefined, 12},  // two strong at odds
        {{S1, S1, W0}, Level::High, 15},
        {{W0, W1}, Level::Undefined, 4},   // two weak at odds, none strong
        {{W1, W0, S0}, Level::Low, 13},
        {{SX, W1}, Level::Undefined, 12},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Kernel kernel;
        const NetId net = kernel.addNet("n");
        for (const Drive& d : cases[i].drives) kernel.drive(kernel.addDriver(net, "d"), d, 0);
        kernel.run(0);
        EXPECT_EQ(kernel.level(net), cases[i].level);
        EXPECT_EQ(stateCode(kernel.state(net)), cases[i].stateCode);
    }
}

// Records each change of the nets it watches as "net=level@time/delta".
class Recorder : public NetWatcher {
public:
    void netChanged(Kernel& k, NetId net, Level) override {
        seen.push_back(k.netName(net) + "=" + vcdChar(k.level(net)) + "@" + std::to_string(k.now()) + "/" +
                       std::to_string(k.delta()));
    }
    std::vector<std::string> seen;
};

// Drives `out` to the level of `in` (or its inverse) at once, as a gate
// with no delay.
class Gate : public Element, public NetWatcher {
public:
    Gate(Kernel& k, NetId in, NetId out, bool invert) : in_(in), invert_(invert) {
        driver_ = k.addDriver(out, "gate");
        k.watch(in, this);
    }
    void netChanged(Kernel& k, NetId, Level) override { k.wakeAt(k.now(), this, 0); }
    void wake(Kernel& k, int64_t) override {
        const Level l = k.level(in_);
        const Level out = l == Level::Low ? Level::High : l == Level::High ? Level::Low : l;
        k.drive(driver_, Drive::strong(invert_ ? out : l), k.now());
    }

private:
    NetId in_;
    DriverId driver_;
    bool invert_;
};

TEST(Kernel, ADriveAtNowReachesTheNextDeltaOfTheSameInstant) {
    Kernel k;
    const NetId a = k.addNet("a"), b = k.addNet("b"), c = k.addNet("c");
    Gate first(k, a, b, true), second(k, b, c, false);
    Recorder r;
    for (NetId n : {a, b, c}) k.watch(n, &r);
    const DriverId d = k.addDriver(a, "stimulus");
    k.drive(d, S0, 100);
    k.drive(d, S1, 200);
    EXPECT_EQ(k.run(1000), RunEnd::Finished);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a=0@100/0", "b=1@100/1", "c=1@100/2", "a=1@200/0", "b=0@200/1",
                                                "c=0@200/2"}));
}

// Two drivers changed in one delta are applied together: the net goes
// straight to its final level, and its watchers are told once.
TEST(Kernel, WatchersSeeADeltaOnlyOnceAllItsDrivesAreApplied) {
    Kernel k;
    const NetId n = k.addNet("n");
    Recorder r;
    k.watch(n, &r);
    const DriverId x = k.addDriver(n, "x"), y = k.addDriver(n, "y");
    k.drive(x, S1, 0);
    k.drive(y, S0, 0);
    k.drive(x, Z, 50);
    k.drive(y, W1, 50);
    k.run(100);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"n=x@0/0", "n=1@50/0"}));
}

// Samples look at an instant once every delta of it has settled.
class Sampler : public Element {
public:
    Sampler(Kernel& k, NetId net) : net_(net) { k.sampleAt(100, this, 0); }
    void wake(Kernel& k, int64_t) override { seen = vcdChar(k.level(net_)); }
    char seen = '?';

private:
    NetId net_;
};

TEST(Kernel, SamplesSeeTheSettledInstant) {
    Kernel k;
    const NetId a = k.addNet("a"), b = k.addNet("b"), c = k.addNet("c");
    Gate g1(k, a, b, true), g2(k, b, c, true);
    Sampler s(k, c);
    k.drive(k.addDriver(a, "stimulus"), S1, 100);
    k.run(100);
    EXPECT_EQ(s.seen, '1');
}

TEST(Kernel, AnInstantThatNeverSettlesEndsTheRun) {
    Kernel k;
    const NetId n = k.addNet("ring");
    Gate inverter(k, n, n, true);
    k.drive(k.addDriver(n, "kick"), W0, 30);
    EXPECT_EQ(k.run(1000), RunEnd::Unsettled);
    EXPECT_EQ(k.now(), 30);
    EXPECT_EQ(k.delta(), Kernel::kMaxDeltas);
}

// Something that asks for work every picosecond for ever stops at the
// run's event limit, where it got to.
class Ticker : public Element {
public:
    void wake(Kernel& k, int64_t) override { k.wakeAt(k.now() + 1, this, 0); }
};

TEST(Kernel, ARunStopsAtItsEventLimit) {
    Kernel k;
    Ticker ticker;
    k.wakeAt(0, &ticker, 0);
    k.limitEvents(1000);
    EXPECT_EQ(k.run(kEndOfTime), RunEnd::TooManyEvents);
    EXPECT_EQ(k.now(), 999);
    EXPECT_EQ(k.eventCount(), 1000u);
}

// Within a delta, elements act in bench order, whatever order they asked in.
class Logger : public Element {
public:
    Logger(std::vector<int>& log, int id) : log_(log), id_(id) { order = id; }
    void wake(Kernel&, int64_t) override { log_.push_back(id_); }

private:
    std::vector<int>& log_;
    int id_;
};

TEST(Kernel, ElementsActInBenchOrderWithinADelta) {
    Kernel k;
    std::vector<int> log;
    Logger third(log, 3), first(log, 1), second(log, 2);
    for (Element* e : {static_cast<Element*>(&third), static_cast<Element*>(&first), static_cast<Element*>(&second)})
        k.wakeAt(10, e, 0);
    k.wakeAt(5, &third, 0);
    k.run(10);
    EXPECT_EQ(log, (std::vector<int>{3, 1, 2, 3}));
}

}  // namespace

// A part with thousands of pins on one clock net does work for each of
// them at every edge: the event limit counts every pin told of a change,
// so a bench that asks for too much stops instead of running for hours.
TEST(Kernel, TheEventLimitCountsEveryPinToldOfAChange) {
    velmo::testbench::ModelLibrary library;
    std::string error;
    ASSERT_TRUE(library.open(VELMO_MODEL_LIBRARY, error)) << error;
    class Quiet : public PartObserver {
        void partMessage(const BenchPart&, Kind, const std::string&) override {}
        void partTrace(const BenchPart&, const std::string&) override {}
    } quiet;
    Kernel k;
    const NetId clk = k.addNet("clk");
    PartSetup setup;
    setup.name = "XU1";
    for (int i = 0; i < 4096; ++i) setup.pins.push_back({"D" + std::to_string(i), clk});
    BenchPart part(library, k, setup, quiet);   // no script: the part is inert, its pins still hear
    const DriverId clock = k.addDriver(clk, "clock");
    for (int edge = 0; edge < 10; ++edge) k.drive(clock, edge % 2 ? S1 : S0, 10 * edge);
    k.limitEvents(3 * 4096);
    EXPECT_EQ(k.run(kEndOfTime), RunEnd::TooManyEvents);
    EXPECT_EQ(k.now(), 20);   // the third edge
}
