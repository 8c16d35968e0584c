// Creating a model, the device string, and the setup both sides share:
// reading, compiling and checking the script once, and the messages of a
// setup that fails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/model/fake_simulator.h"

namespace velmo::testing {
namespace {

using Strings = std::vector<std::string>;

// The text before the first bar is the device name and not a pin; each piece after it names an
// analogue pin. Names match whole and without regard to case, empty pieces name nothing, and
// blanks count, so "X| A" matches " a" but not "A". A null string gives no analogue pins.
TEST(DeviceString, NamesTheAnaloguePins) {
    struct Case {
        const char* device;
        const char* pin;
        int analogue;
    };
    const Case cases[] = {
        {"X|A|B", "a", 1},   {"X|A|B", "B", 1},  {"X|A|B", "X", 0},  {"X|A|B", "AB", 0},
        {"X||A|", "A", 1},   {"X||A|", "", 0},   {"NOBAR", "NOBAR", 0}, {nullptr, "A", 0},
        {"X| A", "A", 0},    {"X| A", " a", 1},
    };
    for (const Case& c : cases) {
        HdlModel model(c.device, true);
        EXPECT_EQ(model.isAnalogPin(c.pin), c.analogue) << (c.device ? c.device : "null") << " / " << c.pin;
        // Each pin belongs to exactly one side, so the two answers must always be complementary.
        EXPECT_EQ(model.isDigitalPin(c.pin), 1 - c.analogue) << (c.device ? c.device : "null") << " / " << c.pin;
    }
}

TEST(Exports, CreateServesBothTablesAndDeleteAcceptsNull) {
    IMIXEDMODEL* mixed = createmixedmodel("PART|OUT", nullptr);
    ASSERT_NE(mixed, nullptr);
    // These conversions yield the address of each base inside the object. A distance of one
    // pointer means the analogue base holds nothing but its table pointer; a data member added
    // there would shift the digital table.
    ISPICEMODEL* analogue = mixed;
    IDSIMMODEL* digital = mixed;
    // The simulator finds the digital table right after the analogue one.
    EXPECT_EQ(reinterpret_cast<char*>(digital) - reinterpret_cast<char*>(analogue),
              static_cast<std::ptrdiff_t>(sizeof(void*)));
    EXPECT_EQ(analogue->isAnalogPin("out"), 1);
    EXPECT_EQ(digital->isDigitalPin("OUT"), 0);
    EXPECT_EQ(digital->isDigitalPin("CLK"), 1);
    // No setup has run yet, so this slot has to cope without a part or a circuit.
    EXPECT_FALSE(analogue->indicate(0, nullptr));
    deletemixedmodel(mixed);
    deletemixedmodel(nullptr);
}

// The second setup comes from the analogue side with another part. The script must not be read
// again, yet the messages have to go to the part passed last.
TEST(Setup, ReadsAndCompilesOnceAndFollowsTheLatestInstance) {
    SimulatedPart sim("PIN A\nON BOOT\nPRINT \"booted\"\nENDON\n", {"A"}, "PART|N");
    sim.setupDigital();
    const int readsAfterFirstSetup = sim.part.propertyReads;

    FakePart second;   // no HDL at all: reading again would fail
    sim.model.setup(&second, &sim.analog);
    EXPECT_EQ(sim.part.propertyReads, readsAfterFirstSetup);
    EXPECT_TRUE(second.messages.empty());

    sim.deliverUntil(0);   // the boot callback; PRINT goes to the newest instance
    EXPECT_EQ(second.texts("log"), Strings{"booted"});
    EXPECT_TRUE(sim.part.texts("log").empty());
}

// Both lines are legal but probably meant as bit masks, so they only warn. The second setup must
// repeat neither warning.
TEST(Setup, WarningsAreReportedOnceAndDoNotStopTheModel) {
    SimulatedPart sim("PIN A, B\nA = B AND 255\nB = A OR 2\n", {"A", "B"});
    sim.setupDigital();
    sim.setupDigital();
    EXPECT_EQ(sim.part.texts("warning"),
              (Strings{"[VELMO] line 2: AND is logical (true/false); for a bit mask use &",
                       "[VELMO] line 3: OR is logical (true/false); for a bit mask use |"}));
    EXPECT_TRUE(sim.part.texts("error").empty());
    ASSERT_EQ(sim.digital.pending.size(), 2u);   // one boot request per setup
}

// Should models ever share one compiled script, its warnings still have to reach each part that
// uses it.
TEST(Setup, PartsWithOneScriptEachReportItsWarnings) {
    const std::string script = "PIN A, B\nA = B AND 255\n";
    SimulatedPart first(script, {"A", "B"});
    SimulatedPart second(script, {"A", "B"});
    first.setupDigital();
    second.setupDigital();
    const Strings warning{"[VELMO] line 2: AND is logical (true/false); for a bit mask use &"};
    EXPECT_EQ(first.part.texts("warning"), warning);
    EXPECT_EQ(second.part.texts("warning"), warning);
}

// Both sides are set up, but the failure must be reported only once. In "node not analogue", X and
// Y are missing from the device string as well, and just the first offender, OUT, is named.
TEST(Setup, FailuresAreReportedAndLeaveTheModelInert) {
    struct Case {
        const char* name;
        const char* device;
        bool mixed;
        const char* script;   // null: no HDL property
        std::string error;
    };
    const Case cases[] = {
        {"compile error", "P", true, "PIN A\nA = (1\n", "[VELMO] script error, line 2: ')' expected, found end of line"},
        {"no source", "P", true, nullptr, "[VELMO] the part has no HDL or HDLFILE property"},
        {"digital part", "P|IN", false, "NODE IN\n",
         "[VELMO] the script declares NODE (analogue) pins, but the part was made as a digital part. Make it "
         "again in the Proteus Library Maker with the NODE pins set to Analogue in / Analogue out "
         "(MODDLL=RODUVU, PRIMITIVE=PASSIVE)"},
        {"node not analogue", "P|IN", true, "NODE IN, V(OUT), SENSE(X, Y)\n",
         "[VELMO] NODE OUT is not an analogue pin of this part. Make the part again in the Proteus Library Maker "
         "with OUT set to Analogue in / Analogue out"},
        {"no analogue pins", nullptr, true, "NODE V(OUT)\n",
         "[VELMO] NODE OUT is not an analogue pin of this part. Make the part again in the Proteus Library Maker "
         "with OUT set to Analogue in / Analogue out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other constructor always stores a script, so the case without a source needs this
        // one.
        SimulatedPart sim(SimulatedPart::Device{c.device, c.mixed});
        if (c.script != nullptr) sim.part.setScript(c.script);
        // Both nodes exist in the solver, so the NODE errors come from the device string and not
        // from a failed node lookup.
        sim.part.nodes = {{"IN", 1}, {"OUT", 2}};
        sim.setupAnalog();
        sim.setupDigital();
        EXPECT_EQ(sim.part.allTexts(), Strings{"error: " + c.error});
        EXPECT_TRUE(sim.digital.pending.empty());

        // Indexed by solver node, so it needs entries up to OUT's node 2.
        double solution[3] = {0, 1, 2};
        // Calls slots of both sides, including the boot callback with id -1. An inert model must
        // add nothing to the matrix or right-hand side and log no second message.
        sim.model.load(1e-6, 0, solution, nullptr);
        sim.model.accept(1e-6, solution);
        sim.model.callback(0, -1);
        sim.model.simulate(10, 0);
        EXPECT_TRUE(sim.analog.contributions().empty());
        EXPECT_EQ(sim.part.messages.size(), 1u);
    }
}

// A part whose pins fail the way a simulator out of memory could: nothing
// thrown inside a slot may reach the simulator.
struct ThrowingPart : FakePart {
    // Arms the failure; `throwOther` then picks a runtime_error in place of bad_alloc. With both
    // flags false the part behaves like FakePart.
    bool throwOnPinQuery = false;
    bool throwOther = false;
    DigitalPin* digitalPin(const char* pinName, int zero) override {
        if (throwOnPinQuery) {
            if (throwOther) throw std::runtime_error("pin table broken");
            throw std::bad_alloc();
        }
        return FakePart::digitalPin(pinName, zero);
    }
};

// Binding PIN A during setup calls digitalPin, which throws. The model has to catch that inside
// setup, report it and stay silent afterwards.
TEST(SlotGuard, AnExceptionInASlotMakesTheModelInert) {
    for (const bool other : {false, true}) {
        SimulatedPart sim(SimulatedPart::Device{});
        // A separate part is passed to setup because SimulatedPart holds a plain FakePart, which
        // cannot throw here.
        ThrowingPart part;
        part.setScript("PIN A\nPRINT \"ran\"\n");
        part.throwOnPinQuery = true;
        part.throwOther = other;
        sim.model.setup(&part, &sim.digital);
        // Only bad_alloc has a message of its own. Other exceptions are reported as an internal
        // failure, without their own text.
        EXPECT_EQ(part.allTexts(), Strings{other ? "error: [VELMO] runtime error, internal failure"
                                                 : "error: [VELMO] runtime error, out of memory"});
        // Either call could boot a working model and log "ran", so the count staying at 1 shows
        // that the script never started.
        sim.model.callback(0, -1);
        sim.model.simulate(1000, 0);
        EXPECT_EQ(part.messages.size(), 1u);
    }
}

}  // namespace
}  // namespace velmo::testing
