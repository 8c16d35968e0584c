// The analogue face of the model: NODE binding, ROUT and ACMAG, the stamps
// of voltage, current and resistance outputs and SENSE elements, the
// linearisation of live inputs, AC load, the timestep, and what accept
// commits and remembers.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/model/fake_simulator.h"

namespace velmo::testing {
namespace {

using Strings = std::vector<std::string>;
using Solution = std::vector<double>;

// An analogue part: nodes A = 1, B = 2 (unless the test says otherwise),
// both analogue pins of the part.
struct AnaloguePart : SimulatedPart {
    explicit AnaloguePart(const std::string& script, std::map<std::string, std::string> properties = {},
                          std::map<std::string, int> nodes = {{"A", 1}, {"B", 2}})
        : SimulatedPart(Device{"PART|A|B|IN|OUT|GND"}) {
        part.setScript(script);
        part.properties.insert(properties.begin(), properties.end());
        part.nodes = std::move(nodes);
        setupAnalog();
    }

    std::vector<Contribution> load(double time, Solution solution = Solution(6, 0.0)) {
        analog.clear();
        model.load(time, 0, solution.data(), nullptr);
        return analog.contributions();
    }
    void accept(double time, Solution solution = Solution(6, 0.0)) { model.accept(time, solution.data()); }
};

Contribution G(int row, int column, double value) { return {row, column, value}; }
Contribution RHS(int node, double value) { return {node, -1, value}; }

TEST(AnalogueStamps, EachOutputKindToGroundAndBetweenNodes) {
    struct Case {
        const char* script;
        std::vector<Contribution> stamps;
    };
    const Case cases[] = {
        {"NODE V(A) = 5", {G(1, 1, 0.1), RHS(1, 0.5)}},
        {"NODE V(A, B) = 5", {G(1, 1, 0.1), G(2, 2, 0.1), G(1, 2, -0.1), G(2, 1, -0.1), RHS(1, 0.5), RHS(2, -0.5)}},
        {"NODE V(A, GND) = 5", {G(1, 1, 0.1), RHS(1, 0.5)}},   // GND is node 0: never stamped
        {"NODE I(A) = 2m", {RHS(1, 0.002)}},
        {"NODE I(A, B) = 2m", {RHS(1, 0.002), RHS(2, -0.002)}},
        {"NODE R(A) = 100", {G(1, 1, 0.01)}},
        {"NODE R(A, B) = 100", {G(1, 1, 0.01), G(2, 2, 0.01), G(1, 2, -0.01), G(2, 1, -0.01)}},
        {"NODE R(A) = 0", {G(1, 1, 1000)}},       // no harder than 1 mOhm
        {"NODE R(A) = 1e15", {G(1, 1, 1e-12)}},   // no more open than 1e12 Ohm
        {"NODE R(A)", {G(1, 1, 1e-12)}},          // a resistance output starts open
        {"NODE SENSE(A, B)", {G(1, 1, 1000), G(2, 2, 1000), G(1, 2, -1000), G(2, 1, -1000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        AnaloguePart sim(std::string(c.script) + "\n", {{"ROUT", "10"}}, {{"A", 1}, {"B", 2}, {"GND", 0}});
        EXPECT_EQ(sim.load(0), c.stamps);
        EXPECT_TRUE(sim.part.messages.empty()) << sim.part.allTexts()[0];
    }
}

// Solves the system of the model's stamps plus the test's own load
// resistors (node -> ground) for nodes 1 and 2.
std::pair<double, double> solveWithLoads(const FakeAnalogCircuit& circuit, double toGround1, double toGround2) {
    const double g11 = circuit.matrix(1, 1) + 1 / toGround1, g12 = circuit.matrix(1, 2);
    const double g21 = circuit.matrix(2, 1), g22 = circuit.matrix(2, 2) + 1 / toGround2;
    const double r1 = circuit.rhs(1), r2 = circuit.rhs(2);
    const double det = g11 * g22 - g12 * g21;
    return {(r1 * g22 - g12 * r2) / det, (g11 * r2 - g21 * r1) / det};
}

TEST(AnalogueStamps, AVoltageOutputSitsBehindRout) {
    AnaloguePart toGround("NODE V(A) = 5\n", {{"ROUT", "10"}});
    toGround.load(0);
    EXPECT_DOUBLE_EQ(solveWithLoads(toGround.analog, 10, 1e9).first, 2.5);

    AnaloguePart between("NODE V(A, B) = 5\n", {{"ROUT", "10"}});
    between.load(0);
    const auto [a, b] = solveWithLoads(between.analog, 10, 10);
    EXPECT_NEAR(a - b, 5.0 * 20 / 30, 1e-12);
    EXPECT_NEAR(a, -b, 1e-12);
}

TEST(AnalogueSetup, RoutAndAcmagAcceptOnlyWholeNumbers) {
    struct Case {
        std::map<std::string, std::string> properties;
        double rout, acmag;
    };
    const Case cases[] = {
        {{}, 0.001, 0},
        {{{"ROUT", "10"}, {"ACMAG", "1"}}, 10, 1},
        {{{"ROUT", "2.2k"}, {"ACMAG", "-2"}}, 2200, -2},
        {{{"ROUT", "0"}, {"ACMAG", "0"}}, 0.001, 0},
        {{{"ROUT", "-5"}, {"ACMAG", "1 "}}, 0.001, 0},
        {{{"ROUT", "1k "}, {"ACMAG", "1V"}}, 0.001, 0},
        {{{"ROUT", "+10"}, {"ACMAG", ""}}, 0.001, 0},
    };
    for (const Case& c : cases) {
        AnaloguePart sim("NODE V(A) = 0\n", c.properties);
        sim.load(0);
        EXPECT_DOUBLE_EQ(sim.analog.matrix(1, 1), 1 / c.rout);
        sim.analog.clear();
        Solution real(3, 0.0), imaginary(3, 0.0);
        sim.model.acLoad(1e3, real.data(), imaginary.data());
        EXPECT_DOUBLE_EQ(real[1], c.acmag / c.rout);
        EXPECT_TRUE(sim.part.messages.empty());
    }
}

TEST(AnalogueStamps, ALiveInputBecomesAGainTheSolverSees) {
    AnaloguePart sim("NODE LIVE IN\nNODE V(OUT)\nOUT = 2 * V(IN)\n", {}, {{"IN", 1}, {"OUT", 2}});
    const auto stamps = sim.load(0, {0, 1.5, 0.7});
    const double e = 1 / 0.001;
    EXPECT_DOUBLE_EQ(sim.analog.matrix(2, 2), e);
    EXPECT_NEAR(sim.analog.matrix(2, 1), -2 * e, 2 * e * 1e-8);
    EXPECT_NEAR(sim.analog.rhs(2), 0, 1e-6);   // the set-point minus its linear part
    EXPECT_EQ(sim.analog.matrix(1, 1), 0);     // the input itself is not loaded
    EXPECT_EQ(sim.analog.rhs(1), 0);
}

// A clamp's corner: with the inputs equal, a nudge of B up clamps the
// output at its rail and moves it not at all; the slope the solver sees is
// the one below, so that Newton leaves the corner into the linear range.
// Deep in the clamp both sides are flat, and so is the slope. A gain of
// 10M has a linear range of half a microvolt, and still shows its gain.
TEST(AnalogueStamps, AClampedOutputShowsTheSlopeBesideItsCorner) {
    const char* const script = "NODE LIVE A, B\nNODE V(OUT)\nOUT = LIMIT(1e7 * (A - B), 0, 5)\n";
    const double e = 1 / 0.001;
    AnaloguePart corner(script, {}, {{"A", 1}, {"B", 2}, {"OUT", 3}});
    corner.load(0, {0, 1.25, 1.25, 0});
    EXPECT_NEAR(corner.analog.matrix(3, 1), -1e7 * e, 1e7 * e * 1e-4);
    EXPECT_NEAR(corner.analog.matrix(3, 2), 1e7 * e, 1e7 * e * 1e-4);
    AnaloguePart clamped(script, {}, {{"A", 1}, {"B", 2}, {"OUT", 3}});
    clamped.load(0, {0, 1.25, 2.5, 0});
    EXPECT_EQ(clamped.analog.matrix(3, 1), 0);
    EXPECT_EQ(clamped.analog.matrix(3, 2), 0);
}

TEST(AnalogueStamps, AcLoadMakesEveryOutputAnAcSource) {
    AnaloguePart sim("NODE V(A) = 5, I(B) = 1m, R(IN) = 50, SENSE(OUT, B)\n", {{"ROUT", "10"}, {"ACMAG", "1"}},
                     {{"A", 1}, {"B", 2}, {"IN", 3}, {"OUT", 4}});
    sim.load(0);
    sim.analog.clear();
    Solution real(5, 0.0), imaginary(5, 0.0);
    sim.model.acLoad(1e3, real.data(), imaginary.data());
    EXPECT_EQ(real, (Solution{0, 0.1, 1, 0, 0}));   // 1 V behind 10 Ohm, 1 A, nothing
    EXPECT_EQ(imaginary, (Solution{0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.analog.contributions(),
              (std::vector<Contribution>{G(1, 1, 0.1), G(3, 3, 0.02), G(4, 4, 1000), G(2, 2, 1000), G(4, 2, -1000),
                                         G(2, 4, -1000)}));
}

// An AC analysis may come before any load: a resistance output has no
// value yet and is stamped open (1e12 Ohm), not as the 1 mOhm floor.
TEST(AnalogueStamps, AcLoadBeforeAnyLoadLeavesAResistanceOpen) {
    AnaloguePart sim("NODE R(A) = 50\n", {{"ACMAG", "1"}}, {{"A", 1}});
    Solution real(2, 0.0), imaginary(2, 0.0);
    sim.model.acLoad(1e3, real.data(), imaginary.data());
    EXPECT_EQ(sim.analog.contributions(), (std::vector<Contribution>{G(1, 1, 1e-12)}));
    EXPECT_EQ(real, (Solution{0, 0}));
}

TEST(AnalogueReadings, SenseAndVoltageOutputCurrents) {
    AnaloguePart sim("NODE SENSE(A, B), V(OUT) = 5\nPRINT I(A); \" \"; I(OUT)\n", {{"ROUT", "10"}},
                     {{"A", 1}, {"B", 2}, {"OUT", 3}});
    const Solution solution = {0, 2.000001, 2.0, 2.5};
    sim.load(1e-6, solution);
    sim.accept(1e-6, solution);
    // 1 uV over the 1 mOhm is 1 mA; (5 V - 2.5 V) / 10 Ohm is 0.25 A.
    EXPECT_EQ(sim.part.texts("log").back(), "0.001 0.25");
}

TEST(AnalogueRuns, PrintsOfLoadsThatAreNeverAcceptedAreNeverLogged) {
    AnaloguePart sim("NODE V(A)\nPRINT \"at \"; TIME\n");
    sim.load(0);   // the first evaluation boots the script and commits its boot
    sim.load(1e-6);
    sim.load(2e-6);
    sim.accept(2e-6);
    EXPECT_EQ(sim.part.texts("log"), (Strings{"at 0", "at 2e-06"}));
}

TEST(AnalogueRuns, WithoutLiveInputsTheScriptRunsOncePerLoadTime) {
    // Every evaluation reads TDSCALE once, which asks the digital circuit.
    struct CountingCircuit : FakeDigitalCircuit {
        int reads = 0;
        void systemValue(double* value, int zero) override {
            ++reads;
            FakeDigitalCircuit::systemValue(value, zero);
        }
    };
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "one live input" : "no live input");
        AnaloguePart sim(live ? "NODE LIVE IN\nNODE V(A)\nA = TDSCALE * V(IN)\n" : "NODE V(A)\nA = TDSCALE\n", {},
                         {{"A", 1}, {"IN", 2}});
        CountingCircuit circuit;
        sim.model.setup(&sim.part, &circuit);
        struct Step {
            const char* call;
            double time;
            int evaluations;
        };
        const Step steps[] = {
            {"load", 0, live ? 2 : 1},   // the boot, and with a live input one probe
            {"load", 0, live ? 2 : 0},    {"load", 0, live ? 2 : 0},    {"load", 1e-6, live ? 2 : 1},
            {"load", 1e-6, live ? 2 : 0}, {"accept", 1e-6, 1},          {"load", 1e-6, live ? 2 : 1},
            {"load", 2e-6, live ? 2 : 1},
        };
        for (const Step& s : steps) {
            const int before = circuit.reads;
            if (std::string(s.call) == "load")
                sim.load(s.time);
            else
                sim.accept(s.time);
            EXPECT_EQ(circuit.reads - before, s.evaluations) << s.call << " at " << s.time;
        }
    }
}

TEST(AnalogueRuns, AcceptKeepsTwoPointsToExtrapolateFrom) {
    AnaloguePart sim("NODE A\n");
    EXPECT_EQ(sim.model.nodeVoltageAt(0, 3e-6), 0);
    sim.load(1e-6, {0, 1.0});
    sim.accept(1e-6, {0, 1.0});
    EXPECT_EQ(sim.model.nodeVoltageAt(0, 3e-6), 1.0);   // one point: no slope yet
    // The load at the accept's time comes first, as the solver does it.
    sim.load(2e-6, {0, 2.0});
    sim.accept(2e-6, {0, 2.0});
    EXPECT_EQ(sim.model.nodeVoltage(0), 2.0);
    EXPECT_DOUBLE_EQ(sim.model.nodeVoltageAt(0, 3e-6), 3.0);
    EXPECT_DOUBLE_EQ(sim.model.nodeVoltageAt(0, 1.5e-6), 1.5);
    sim.load(2.5e-6, {0, 9.0});   // a trial load since then does not bend the line
    EXPECT_DOUBLE_EQ(sim.model.nodeVoltageAt(0, 3e-6), 3.0);
    sim.accept(2e-6, {0, 2.0});   // the same time again is no new point
    EXPECT_DOUBLE_EQ(sim.model.nodeVoltageAt(0, 3e-6), 3.0);
}

TEST(AnalogueRuns, TimestepLandsOnRampEndsAndHonoursTimestep) {
    AnaloguePart ramp("NODE V(A)\nIF TIME = 0 THEN A = 1 AFTER 1m\n");
    ramp.load(0);
    ramp.accept(0);
    double step = 2e-3;
    ramp.model.timestepLimit(0.6e-3, &step);
    EXPECT_NEAR(step, 0.4e-3, 1e-15);

    AnaloguePart capped("NODE V(A)\nFLOAT TIMESTEP = 1u\n");
    capped.load(0);
    capped.accept(0);
    step = 1e-3;
    capped.model.timestepLimit(0, &step);
    EXPECT_EQ(step, 1e-6);
}

TEST(AnalogueRuns, TimepointRequestsOnlyForLaterTimes) {
    AnaloguePart sim("NODE V(A)\n");
    sim.load(1e-6);
    sim.accept(1e-6);
    sim.model.requestBreak(1e-6);
    sim.model.requestBreak(0.5e-6);
    sim.model.requestBreak(3e-6);
    EXPECT_EQ(sim.analog.timepoints, Solution{3e-6});
}

TEST(AnalogueRuns, ADigitalScriptIsNotEvaluatedAtTimepoints) {
    AnaloguePart sim("PIN CLK\nPRINT EVTID\n");
    sim.part.addPins({"CLK"});
    sim.setupDigital();
    sim.deliverUntil(0);
    sim.load(0);
    sim.accept(0);
    sim.load(1e-6);
    sim.accept(1e-6);
    double step = 1e-3;
    sim.model.timestepLimit(1e-6, &step);
    sim.input("CLK", 1, 2000000);
    EXPECT_EQ(sim.part.texts("log"), (Strings{"-1", "-3"}));
    EXPECT_EQ(step, 1e-3);
}

TEST(AnalogueRuns, ARunErrorStopsAllStamping) {
    AnaloguePart sim("NODE V(A) = 1\nCALLBACK 0 AFTER 1m\n");
    EXPECT_TRUE(sim.load(0).empty());
    EXPECT_EQ(sim.part.texts("error"),
              Strings{"[VELMO] runtime error, line 2: callback id must be between 1 and 16777215"});
    EXPECT_TRUE(sim.load(1e-6).empty());
    sim.accept(1e-6);
    double step = 1e-3;
    sim.model.timestepLimit(1e-6, &step);
    EXPECT_EQ(step, 1e-3);
    EXPECT_EQ(sim.part.messages.size(), 1u);
}

}  // namespace
}  // namespace velmo::testing
