// The controlled sources, switches and diodes beyond what the ngspice
// decks show: the cards and models they refuse, the names they bind to,
// a switch's state between its thresholds, a diode's limiting far from
// its solution, and the operating point's fallbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "testbench/analogue/element_card.h"
#include "testbench/analogue/solver.h"

namespace velmo::analogue {
namespace {

// The circuit of `models` and `cards`, bound; false with the first error.
bool build(Circuit& circuit, std::initializer_list<const char*> models, std::initializer_list<const char*> cards,
           std::string& error) {
    for (const char* text : models) {
        ModelCard model;
        if (!readModelCard(text, model, error) || !circuit.addModel(std::move(model), error)) return false;
    }
    for (const char* card : cards)
        if (!addElementCard(card, circuit, error)) return false;
    return circuit.bind(error);
}

TEST(Devices, RefuseWhatTheyCannotMean) {
    struct Case {
        std::initializer_list<const char*> models, cards;
        const char* message;
    };
    const Case cases[] = {
        {{}, {"E1 a 0 b"}, "E1 wants the two controlling nodes and the gain: E1 n+ n- nc+ nc- value"},
        {{}, {"G1 a 0 b 0 1m 2"}, "G1 wants the two controlling nodes and the gain: G1 n+ n- nc+ nc- value"},
        {{}, {"E1 a a b 0 2"}, "E1 has both ends on one node"},
        {{}, {"G1 a 0 b 0 fast"}, "G1: 'fast' is not a number"},
        {{}, {"F1 a 0 V1"}, "F1 wants the controlling voltage source and the gain: F1 n+ n- Vname value"},
        {{}, {"R1 a 0 1k", "H1 a 0 R1 10"}, "H1: no voltage source named R1 to take the current of"},
        {{}, {"F1 a 0 V9 2", "R1 a 0 1k"}, "F1: no voltage source named V9 to take the current of"},
        {{}, {"D1 a 0"}, "D1 wants a model and an optional area: D1 n+ n- MODEL [AREA]"},
        {{}, {"D1 a 0 DX"}, "D1: no .model named DX"},
        {{".model SX SW(RON=1)"}, {"D1 a 0 SX"}, "D1: model SX is not a D model"},
        {{".model DX D"}, {"D1 a 0 DX 0"}, "D1 needs an area greater than 0"},
        {{}, {"S1 a 0 c 0"}, "S1 wants the two controlling nodes and a model: S1 n+ n- nc+ nc- MODEL [ON|OFF]"},
        {{".model SX SW"}, {"S1 a 0 c 0 SX MAYBE"}, "S1: unexpected 'MAYBE' (ON or OFF)"},
        {{".model DX D(IS=1e-14)"}, {"S1 a 0 c 0 DX"}, "S1: model DX is not a SW model"},
        {{".model Q1 NPN(BF=100)"}, {}, "the bench has no model type 'NPN' (D, SW)"},
        {{".model"}, {}, ".model wants a name and a type, e.g. .model DFAST D(IS=1e-14 N=1)"},
        {{".model DX D(IS=1e-14 XTI=3)"}, {}, "a D model has no parameter 'XTI' (IS N RS CJO VJ M TT BV IBV)"},
        {{".model DX D(IS)"}, {}, "IS wants = and a value"},
        {{".model DX D(IS=1e-14 IS=2e-14)"}, {}, "IS is given twice"},
        {{".model DX D(IS=big)"}, {}, "IS: 'big' is not a number"},
        {{".model DX D(IS=0)"}, {}, "a diode's IS, N, VJ and IBV must be finite and greater than 0"},
        {{".model DX D(RS=-1)"}, {}, "a diode's RS, CJO and TT must be finite and 0 or more"},
        {{".model DX D(M=1)"}, {}, "a diode's M must be between 0 and 1"},
        {{".model DX D(BV=-5)"}, {}, "a diode's BV must be greater than 0"},
        {{".model SX SW(RON=0)"}, {}, "a switch's RON and ROFF must be finite and greater than 0"},
        {{".model SX SW(VH=-1)"}, {}, "a switch's VT must be finite and its VH finite and 0 or more"},
        {{".model DX D", ".model dx D"}, {}, "model dx is defined twice"},
    };
    for (const Case& c : cases) {
        Circuit circuit;
        std::string error;
        EXPECT_FALSE(build(circuit, c.models, c.cards, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

// A controlling source may come after the F or H that names it, in any
// case, and the model after the diode.
TEST(Devices, BindToNamesGivenLater) {
    Circuit circuit;
    std::string error;
    ASSERT_TRUE(build(circuit, {".model dfwd d is=1e-14"},
                      {"H1 h 0 vsense 1k", "D1 a 0 DFWD", "R1 in a 1k", "Vsense in x 0", "V1 x 0 5", "R2 h 0 1k"},
                      error))
        << error;
    Solver solver(circuit);
    ASSERT_TRUE(solver.operatingPoint(error)) << error;
    // 5 V through 1 kohm into a diode: about 4.3 mA, and H1 gives it as
    // volts across 1 kohm. The source's current flows from + through it.
    const double i = -solver.current(*circuit.findElement("Vsense"));
    EXPECT_NEAR(i, (5 - solver.voltage(circuit.findNode("a"))) / 1e3, 1e-12);
    EXPECT_NEAR(solver.voltage(circuit.findNode("h")), -1e3 * i, 1e-9);
    EXPECT_GT(solver.voltage(circuit.findNode("a")), 0.6);
}

// Between VT - VH and VT + VH a switch keeps the state it had: at the
// operating point that is the state written on its card (OFF unless ON).
TEST(Devices, SwitchKeepsItsStateInsideTheHysteresis) {
    struct Case {
        const char* control;
        const char* state;
        double volts;   // V(out): 5 V through 1 kohm into 1 kohm when on
    };
    const Case cases[] = {
        {"2", "", 0}, {"2", "ON", 2.5}, {"2", "OFF", 0}, {"3.5", "", 2.5}, {"0.5", "ON", 0},
    };
    for (const Case& c : cases) {
        Circuit circuit;
        std::string error;
        const std::string control = std::string("Vc c 0 ") + c.control;
        const std::string sw = std::string("S1 vdd out c 0 SW1 ") + c.state;
        ASSERT_TRUE(build(circuit, {".model SW1 SW(RON=1k ROFF=1e15 VT=2 VH=1)"},
                          {"V1 vdd 0 5", control.c_str(), sw.c_str(), "R1 out 0 1k"}, error))
            << error;
        Solver solver(circuit);
        ASSERT_TRUE(solver.operatingPoint(error)) << error;
        EXPECT_NEAR(solver.voltage(circuit.findNode("out")), c.volts, 1e-9) << c.control << " " << c.state;
    }
}

// 1 kV across a diode and 1 ohm, each way: without limiting, the first
// iterate would put the whole 1 kV on the junction and exp() would
// overflow; with it the junction climbs to its solution in steps. There
// the current the resistor carries is the junction's, at the junction's
// voltage (the terminal's less RS times it).
TEST(Devices, DiodeConvergesFromFarAway) {
    const double vt = 1.38064852e-23 * 300.15 / 1.6021766208e-19, is = 1e-14;
    struct Case {
        const char* model;
        double rs, bv;   // bv 0: none
    };
    const Case cases[] = {{".model DX D(IS=1e-14)", 0, 0}, {".model DX D(IS=1e-14 BV=10 IBV=1m RS=0.1)", 0.1, 10}};
    for (const Case& c : cases) {
        Circuit circuit;
        std::string error;
        ASSERT_TRUE(build(circuit, {c.model}, {"V1 in 0 1000", "R1 in a 1", "D1 a 0 DX", "V2 r 0 -1000", "R2 r k 1",
                                               "D2 k 0 DX"},
                          error))
            << error;
        Solver solver(circuit);
        ASSERT_TRUE(solver.operatingPoint(error)) << c.model << ": " << error;
        const double forward = 1000 - solver.voltage(circuit.findNode("a"));
        const double vd = solver.voltage(circuit.findNode("a")) - c.rs * forward;
        EXPECT_NEAR(is * std::expm1(vd / vt), forward, 2e-3 * forward) << c.model;
        const double reverse = -1000 - solver.voltage(circuit.findNode("k"));
        const double vr = solver.voltage(circuit.findNode("k")) - c.rs * reverse;
        if (c.bv == 0) {
            EXPECT_NEAR(reverse, -is + 1e-12 * vr, 1e-13);   // IS, and GMIN across the junction
        } else {
            // Breakdown: past the knee near BV the current grows as exp().
            EXPECT_LT(vr, -c.bv);
            EXPECT_GT(vr, -c.bv - 1);
        }
    }
}

// Newton from 0 cannot climb to a diode's current in three iterations;
// the operating point then steps gmin down, then the sources up, and
// ends where the unhurried Newton does.
TEST(Devices, OperatingPointFallsBackOnStepping) {
    auto solve = [](int iterations, double& volts, SolverStats& stats) {
        Circuit circuit;
        std::string error;
        EXPECT_TRUE(build(circuit, {".model DX D(IS=1e-14 RS=5)"}, {"V1 in 0 20", "R1 in a 100", "D1 a 0 DX"}, error));
        SolverOptions options;
        options.dcIterations = iterations;
        Solver solver(circuit, options);
        const bool solved = solver.operatingPoint(error);
        volts = solver.voltage(circuit.findNode("a"));
        stats = solver.stats();
        return solved;
    };
    double direct = 0, stepped = 0;
    SolverStats directStats, steppedStats;
    ASSERT_TRUE(solve(100, direct, directStats));
    ASSERT_TRUE(solve(3, stepped, steppedStats));
    EXPECT_NEAR(stepped, direct, 1e-3 * direct);
    EXPECT_GT(steppedStats.newtonIterations, directStats.newtonIterations);
}

}  // namespace
}  // namespace velmo::analogue
