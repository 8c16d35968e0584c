// The solver's own behaviour beyond what the ngspice table shows: devices
// stamping through the Stamps interface (Newton on a nonlinear device, the
// step and timepoint requests, accepts), the messages when it gives up,
// and the element cards it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "testbench/analogue/element_card.h"
#include "testbench/analogue/solver.h"

namespace velmo::analogue {
namespace {

// A refused card is a non-fatal failure here: the circuit still comes back, only without that
// card, so later checks in the same test can fail as a consequence.
Circuit circuitOf(std::initializer_list<const char*> cards) {
    Circuit circuit;
    for (const char* card : cards) {
        std::string error;
        EXPECT_TRUE(addElementCard(card, circuit, error)) << card << ": " << error;
    }
    return circuit;
}

// A device whose behaviour each test writes.
struct TestDevice : Device {
    // The hooks start out doing nothing, so a test sets just the ones it is about.
    std::function<void(double, double*, Stamps&)> onLoad = [](double, double*, Stamps&) {};
    std::function<void(double, double&)> onLimit = [](double, double&) {};
    std::vector<double> accepted;
    int loads = 0;
    void load(double time, double* solution, Stamps& stamps) override {
        ++loads;
        onLoad(time, solution, stamps);
    }
    void acLoad(double, Stamps&, double*, double*) override {}
    void limitStep(double time, double& step) override { onLimit(time, step); }
    void accept(double time, double*) override { accepted.push_back(time); }
};

// A diode from `anode` to ground, linearised at the iterate as SPICE does.
void stampDiode(int anode, const double* x, Stamps& stamps) {
    // The matrix gets the slope g and the right-hand side g * v - i, which together make the
    // tangent i + g * (V - v) at the iterate. Once V stops moving the slope term cancels and i
    // alone is left.
    const double is = 1e-14, vt = 0.025852;
    // Both i and g are taken at the clamped v, so they describe one tangent. At 0.9 V the current
    // is already about 13 A; an iterate at the 5 V supply would need exp(193).
    const double v = std::min(x[anode], 0.9);   // keeps exp() in range on the way in
    const double i = is * (std::exp(v / vt) - 1), g = is / vt * std::exp(v / vt);
    *stamps.matrix(anode, anode) += g;
    *stamps.rhs(anode) -= i - g * v;
}

// `times` gets 0 for the point startTransient leaves, then one entry per successful advance. On
// false it holds the points reached before the failure, or is untouched when the start itself
// failed.
bool runTransient(Solver& solver, const TransientSpec& spec, std::vector<double>& times, std::string& error) {
    if (!solver.startTransient(spec, error)) return false;
    times = {0.0};
    while (!solver.finished()) {
        if (!solver.advance(spec.stop, error)) return false;
        times.push_back(solver.time());
    }
    return true;
}

// The device attached before the solver is made, or after it (as the
// bench attaches its parts).
TEST(Solver, NewtonSolvesANonlinearDevice) {
    // The second pass holds the solver to reading the circuit's devices when it solves, not when
    // it is constructed.
    for (const bool attachedLater : {false, true}) {
        Circuit circuit = circuitOf({"V1 in 0 5", "R1 in d 1k"});
        TestDevice diode;
        const int d = circuit.node("d");
        diode.onLoad = [&](double, double* x, Stamps& s) { stampDiode(d, x, s); };
        if (!attachedLater) circuit.addDevice(&diode);
        Solver solver(circuit);
        if (attachedLater) circuit.addDevice(&diode);
        std::string error;
        ASSERT_TRUE(solver.operatingPoint(error)) << error;
        // The diode current is the resistor's.
        const double v = solver.voltage(d);
        // The solution lies near 0.69 V, well under the clamp in stampDiode, with about 4.3 mA
        // through both parts. The current is exponential in v, so the 0.1% allowed here is only
        // some 26 uV of node voltage.
        EXPECT_NEAR(1e-14 * (std::exp(v / 0.025852) - 1), (5 - v) / 1e3, 1e-3 * (5 - v) / 1e3) << attachedLater;
        EXPECT_GT(diode.loads, 2) << attachedLater;
    }
}

TEST(Solver, DevicesSeeEveryAcceptAndShapeTheSteps) {
    Circuit circuit = circuitOf({"V1 in 0 PULSE(0 1 1u 1n 1n 5u 10u)", "R1 in out 1k", "C1 out 0 1n"});
    TestDevice device;
    device.onLoad = [](double time, double*, Stamps& s) {
        // The request comes at least 0.8us ahead, more than the 0.5us step limit below, so the
        // solver has to remember it across other timepoints.
        if (time > 2e-6 && time < 2.5e-6) s.requestTimepoint(3.3e-6);
    };
    device.onLimit = [](double, double& step) { step = std::min(step, 0.5e-6); };
    circuit.addDevice(&device);
    Solver solver(circuit);
    std::vector<double> times;
    std::string error;
    ASSERT_TRUE(runTransient(solver, {100e-9, 10e-6, 0}, times, error)) << error;
    // Exact equality: one accept per timepoint, in order, including the one at 0, and none for a
    // step that was tried and rejected.
    EXPECT_EQ(device.accepted, times);
    EXPECT_NE(std::find(times.begin(), times.end(), 3.3e-6), times.end()) << "no timepoint at the requested 3.3us";
    EXPECT_NE(std::find(times.begin(), times.end(), 1e-6), times.end()) << "no timepoint at the PULSE's delay";
    // The small factor covers the rounding in subtracting two nearby times.
    for (size_t k = 1; k < times.size(); ++k) EXPECT_LE(times[k] - times[k - 1], 0.5e-6 * (1 + 1e-9));
    EXPECT_EQ(times.back(), 10e-6);
}

TEST(Solver, LandsOnTheLimitItIsGiven) {
    Circuit circuit = circuitOf({"V1 in 0 SIN(0 1 1MEG)", "R1 in out 1k", "C1 out 0 1n"});
    Solver solver(circuit);
    std::string error;
    ASSERT_TRUE(solver.startTransient({10e-9, 5e-6, 0}, error)) << error;
    // The first two events are 0.1 ps apart, far less than the 10 ns step asked for, so the solver
    // must shorten a step that much and still land on the exact double.
    const double events[] = {1.234567e-6, 1.2345671e-6, 3e-6};
    for (double event : events) {
        while (solver.time() < event) ASSERT_TRUE(solver.advance(event, error)) << error;
        EXPECT_EQ(solver.time(), event);
    }
}

// A period far below the time's rounding leaves no corners to land on,
// and the run ends (it used to look for the next period for ever).
TEST(Solver, PulseTooShortForItsTimeEnds) {
    // Near 1e-6 s neighbouring doubles are about 2e-22 apart, so adding a period of 1e-300 gives
    // the same time back.
    Circuit circuit = circuitOf({"V1 in 0 PULSE(0 1 0 0 0 0 1e-300)", "R1 in 0 1k"});
    Solver solver(circuit);
    std::vector<double> times;
    std::string error;
    ASSERT_TRUE(runTransient(solver, {1e-6, 1e-5, 0}, times, error)) << error;
    EXPECT_EQ(times.back(), 1e-5);
}

TEST(Solver, KeepsTheMatrixPatternItAnalysedOnce) {
    Circuit circuit = circuitOf({"V1 in 0 PULSE(0 1 0 1n 1n 1u 2u)", "R1 in a 10", "L1 a out 10u", "C1 out 0 1n"});
    Solver solver(circuit);
    std::vector<double> times;
    std::string error;
    ASSERT_TRUE(runTransient(solver, {10e-9, 20e-6, 0}, times, error)) << error;
    EXPECT_EQ(solver.stats().analyses, 1);
    // Shows that the single analysis was really reused: step changes and pulse edges alter the
    // matrix's values, not the positions of its entries.
    EXPECT_GT(solver.stats().factorisations, 100);
}

TEST(Solver, GivesUpNamingTheTimeAndTheNodes) {
    struct Case {
        std::initializer_list<const char*> cards;
        bool wobble;           // a device that never settles on node "x"
        bool transient;
        const char* message;
    };
    // Capacitors are open at the operating point, which leaves x floating in the first case; in
    // the second, R3 ties f1 and f2 to each other but not to ground. The last PULSE goes from 1 to
    // 1, so it changes no voltage and only gives the run a corner at 2us, the last moment the
    // device is still calm.
    const Case cases[] = {
        {{"V1 in 0 1", "C1 in x 1n", "C2 x 0 1n"}, false, false,
         "operating point: singular matrix at t = 0 s: nothing ties V(x) to ground"},
        {{"V1 in 0 1", "R1 in x 1k", "R2 x 0 1k", "R3 f1 f2 1k"}, false, false,
         "operating point: singular matrix at t = 0 s: nothing ties V(f1), V(f2) to ground"},
        // Nothing stamped at all: a matrix without entries.
        {{"I1 a b 1m"}, false, false,
         "operating point: singular matrix at t = 0 s: nothing ties V(a), V(b), V(x) to ground"},
        {{"V1 in 0 PULSE(1 1 2u)", "R1 in x 1k"}, true, true, "no convergence at t = 2e-06 s: V(x), I(V1) did not settle"},
    };
    for (const Case& c : cases) {
        Circuit circuit = circuitOf(c.cards);
        TestDevice device;
        // The third case's card has no x; this call creates it, which is why V(x) is in that
        // message.
        const int x = circuit.node("x");
        // Still until the PULSE starts; from then on it stamps a
        // conductance that jumps with every iteration.
        device.onLoad = [&, flip = false](double time, double*, Stamps& s) mutable {
            // Against R1's 1k from 1 V, 1 S pulls x to about 1 mV and 1e-6 S lets it rise to about
            // 0.999 V. Successive iterates therefore never agree, however short the step, and V1's
            // current swings with them.
            flip = !flip;
            *s.matrix(x, x) += time > 2e-6 ? (flip ? 1.0 : 1e-6) : 1e-3;
        };
        if (c.wobble) circuit.addDevice(&device);
        Solver solver(circuit);
        std::vector<double> times;
        std::string error;
        EXPECT_FALSE(runTransient(solver, {1e-6, 1e-5, 0}, times, error));
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message) << error;
        if (c.transient) {
            EXPECT_NE(error.find("did not settle with a step of"), std::string::npos) << error;
            // The step must have been cut and retried many times before the solver gave up.
            EXPECT_GT(solver.stats().rejectedByNewton, 10);
        }
    }
}

// Beside a digital clock the shortest step is one tick: a step that does
// not converge even then gives up rather than try that tick for ever.
TEST(Solver, GivesUpAtOneTickBesideAClock) {
    Circuit circuit = circuitOf({"V1 in 0 PULSE(1 1 2u)", "R1 in x 1k"});
    TestDevice device;
    const int x = circuit.node("x");
    device.onLoad = [&, flip = false](double time, double*, Stamps& s) mutable {
        flip = !flip;
        *s.matrix(x, x) += time > 2e-6 ? (flip ? 1.0 : 1e-6) : 1e-3;
    };
    circuit.addDevice(&device);
    SolverOptions options;
    options.tick = 1e-12;
    Solver solver(circuit, options);
    std::vector<double> times;
    std::string error;
    EXPECT_FALSE(runTransient(solver, {1e-6, 1e-5, 0}, times, error));
    // The whole message can be compared here, unlike above, because the tick fixes the last step
    // tried at 1e-12 s.
    EXPECT_EQ(error, "no convergence at t = 2e-06 s: V(x), I(V1) did not settle with a step of 1e-12 s");
}

TEST(ElementCard, RefusesWhatSpiceWouldNotMeanTheSame) {
    struct Case {
        const char* card;
        const char* message;
    };
    const Case cases[] = {
        {"R1 a b 0", "resistor R1 needs a finite, non-zero resistance"},
        {"R1 a", "R1 needs two nodes"},
        {"C1 a b", "C1 needs a value"},
        {"C1 a b 1n 2", "unexpected '2' after the value of C1"},
        {"C1 a b -1n", "C1 needs a finite value of 0 or more"},
        {"R1 a b 1M", "'1M': a capital M is milli in SPICE but mega in scripts; write m or MEG"},
        {"R1 a b 1k5", "'1k5' is not a number"},
        {"V1 a a 1", "voltage source V1 has both ends on one node"},
        {"V1 a 0 PULSE(1)", "V1: wrong number of values for PULSE(V1 V2 [TD [TR [TF [PW [PER]]]]])"},
        {"V1 a 0 PWL(0 0 1u)", "V1: PWL needs time/value pairs"},
        {"V1 a 0 PWL(0 0 2u 1 1u 0)", "V1: PWL times must not go back (0.000001 after 0.000002)"},
        {"I1 a 0 SIN(0 1) EXP(0 1)", "I1: a source has one transient form"},
        {"V1 a 0 1 2", "V1: a source has one DC value"},
        {"V1 a 0 DC", "V1: DC needs a value"},
        {"V1 a 0 TRIANGLE(0 1)", "V1: unexpected 'TRIANGLE' in a source"},
        {"V1 a 0 PULSE(0 1 0 -1n)", "V1: PULSE's TR, TF, PW and PER must not be negative"},
        {"V1 a 0 PULSE(0 1 0 1n 1n 1n 1e400)", "V1: '1e400' is not a number a double can hold"},
    };
    for (const Case& c : cases) {
        // A fresh circuit for each card, since the names repeat and would otherwise be refused as
        // defined twice.
        Circuit circuit;
        std::string error;
        EXPECT_FALSE(addElementCard(c.card, circuit, error)) << c.card;
        EXPECT_EQ(error, c.message) << c.card;
    }
    Circuit circuit;
    std::string error;
    ASSERT_TRUE(addElementCard("R1 a b 1k", circuit, error));
    // Names are compared without regard to case, and the message spells the name as the second
    // card does.
    EXPECT_FALSE(addElementCard("r1 c d 2k", circuit, error));
    EXPECT_EQ(error, "element r1 is defined twice");
}

TEST(ElementCard, ReadsValuesAsSpiceDoes) {
    struct Case {
        const char* card;
        double value;
    };
    // The scale is read first and letters after it are ignored: 1MEGohm is 1e6, and 1F is 1e-15
    // because F means femto, not farad. A scale also applies on top of an exponent, so 2e3k is
    // 2000 * 1000 = 2e6.
    const Case cases[] = {
        {"R1 a 0 4.7k", 4.7e3}, {"R1 a 0 1meg", 1e6},   {"R1 a 0 1MEGohm", 1e6}, {"R1 a 0 2.2kOhm", 2.2e3},
        {"C1 a 0 10uF", 10e-6}, {"C1 a 0 1F", 1e-15},   {"C1 a 0 3m", 3e-3},     {"L1 a 0 1e-3", 1e-3},
        {"L1 a 0 5mil", 5 * 25.4e-6}, {"R1 a 0 1T", 1e12}, {"R1 a 0 .5", 0.5}, {"R1 a 0 2e3k", 2e6},
    };
    for (const Case& c : cases) {
        Circuit circuit;
        std::string error;
        ASSERT_TRUE(addElementCard(c.card, circuit, error)) << c.card << ": " << error;
        // The cast to a reference throws if the card made another kind of element, so a wrong type
        // cannot pass unnoticed.
        EXPECT_DOUBLE_EQ(dynamic_cast<const LumpedElement&>(*circuit.elements()[0]).value, c.value) << c.card;
    }
    Circuit circuit;
    std::string error;
    // The DC value, the AC pair and the transient form are kept apart: dc stays 2 although the
    // PULSE starts at 0.
    ASSERT_TRUE(addElementCard("V1 in 0 DC 2 AC 1 90 PULSE(0, 5, 1u)", circuit, error)) << error;
    const Source& s = dynamic_cast<const SourceElement&>(*circuit.elements()[0]).source;
    EXPECT_EQ(s.dc, 2);
    EXPECT_EQ(s.acMagnitude, 1);
    EXPECT_EQ(s.acPhaseDegrees, 90);
    EXPECT_EQ(s.waveform.shape(), Waveform::Shape::Pulse);
}

}  // namespace
}  // namespace velmo::analogue
