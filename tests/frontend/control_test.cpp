// CONTROL declarations: the knob's range, step and unit, and their messages.
#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/frontend/compile_cases.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

using testing_support::expectMessages;
using testing_support::MessageCase;

// Expected values of one ControlRecord, in the order start, step, min, max. The step comes before
// the bounds, which is easy to mix up when adding a row.
struct RangeCase {
    const char* script;
    double start, step, min, max;
    const char* unit;
};

TEST(Control, RecordsRangeStepAndUnit) {
    // Without settings the step is 1 and the range 0 to 100. A default outside that range moves
    // the bound that was not set: -20 lowers min to -20, and 250 raises max to 250. When a setting
    // is repeated the last one counts, so MAX = 10 followed by MAX = 8 gives 8. UNITS is accepted
    // for UNIT, and twelve characters is the longest unit.
    const RangeCase cases[] = {
        {"CONTROL VOL = 50", 50, 1, 0, 100, ""},
        {"CONTROL T = -20", -20, 1, -20, 100, ""},
        {"CONTROL P = 250", 250, 1, 0, 250, ""},
        {"CONTROL X = +3, STEP = 0.25", 3, 0.25, 0, 100, ""},
        {"CONTROL X = -0.5, MIN = -1", -0.5, 1, -1, 100, ""},
        {"CONTROL X = 1, UNIT = \"kOhm\"", 1, 1, 0, 100, "kOhm"},
        {"CONTROL X = 1, UNITS = \"123456789012\"", 1, 1, 0, 100, "123456789012"},
        {"CONTROL X = 5, MAX = 10, MIN = 2, MAX = 8, STEP = 2", 5, 2, 2, 8, ""},
    };
    for (const auto& c : cases) {
        Engine engine;
        std::string message;
        ASSERT_TRUE(engine.compile(c.script, message)) << c.script << ": " << message;
        const Program& rt = programOf(engine);
        ASSERT_EQ(rt.controls.size(), 1u) << c.script;
        const ControlRecord& k = rt.controls[0];
        EXPECT_EQ(k.start, c.start) << c.script;
        EXPECT_EQ(k.step, c.step) << c.script;
        EXPECT_EQ(k.min, c.min) << c.script;
        EXPECT_EQ(k.max, c.max) << c.script;
        EXPECT_EQ(k.unit, c.unit) << c.script;
    }
}

// The ALIAS comes before the CONTROL, so its text becomes the shown name in both the variable and
// the record.
TEST(Control, VariableAndRecordShareTheShownName) {
    Engine engine;
    std::string message;
    ASSERT_TRUE(engine.compile("ALIAS VOL=Volume\nCONTROL VOL = 1\n\nCONTROL BASS = 2", message)) << message;
    const Program& rt = programOf(engine);
    const Variable& bass = rt.variables[rt.names.at("BASS")];
    const Variable& vol = rt.variables[rt.names.at("VOL")];
    EXPECT_EQ(vol.cls, VarClass::Control);
    EXPECT_EQ(vol.pinName, "Volume");
    EXPECT_EQ(rt.controls[0].pinName, "Volume");
    // For a control, sub is its index in rt.controls, which links the variable to its record.
    EXPECT_EQ(vol.sub, 0);
    EXPECT_EQ(bass.sub, 1);
    EXPECT_EQ(rt.declarations, (std::vector<int32_t>{rt.names.at("VOL"), rt.names.at("BASS")}));
}

// Some rows fix the order of the checks. A fourth CONTROL is refused before its name is read, and
// the value of a setting is parsed before the setting's name is judged, so SPEED = FAST complains
// about the number. With MIN = 100 the default max of 100 is no longer greater than min. MIN = 10
// passes that check, but the default 5 lies below it. A MAX that is given stays as written, so 250
// does not raise 200.
TEST(Control, Messages) {
    const MessageCase cases[] = {
        {"CONTROL A = 1\nCONTROL B = 1\nCONTROL C = 1\nCONTROL D = 1", "line 4: at most 3 CONTROL per part"},
        {"CONTROL A = 1\nCONTROL B = 1\nCONTROL C = 1\nCONTROL 5", "line 4: at most 3 CONTROL per part"},
        {"CONTROL 5", "line 1: name expected after CONTROL, found '5'"},
        {"CONTROL STEP = 1", "line 1: STEP is a keyword and cannot be a name"},
        {"INT X\nCONTROL X = 1", "line 2: name X already used"},
        {"CONTROL X", "line 1: CONTROL needs a default value: CONTROL X=25"},
        {"CONTROL X = LIMIT", "line 1: number expected, found 'LIMIT'"},
        {"CONTROL X = 1 + 2", "line 1: end of statement expected, found '+'"},
        {"CONTROL X = 1, MIN = Y", "line 1: number expected, found 'Y'"},
        {"CONTROL X = 1, 5", "line 1: STEP, MIN, MAX or UNIT expected, found '5'"},
        {"CONTROL X = 1, MIN 0", "line 1: '=' expected, found '0'"},
        {"CONTROL X = 1, UNIT = V", "line 1: UNIT needs text in quotes, e.g. UNIT=\"hPa\""},
        {"CONTROL X = 1, UNIT = \"1234567890123\"", "line 1: UNIT: at most 12 characters"},
        {"CONTROL X = 1, SPEED = 3", "line 1: unknown CONTROL setting SPEED (use STEP, MIN, MAX, UNIT)"},
        {"CONTROL X = 1, SPEED = FAST", "line 1: number expected, found 'FAST'"},
        {"CONTROL X = 1, STEP = 0", "line 1: CONTROL STEP must be greater than 0"},
        {"CONTROL X = 1, STEP = -1", "line 1: CONTROL STEP must be greater than 0"},
        {"CONTROL X = 5, MIN = 100", "line 1: CONTROL MAX must be greater than MIN"},
        {"CONTROL X = 5, MIN = 10", "line 1: CONTROL default X must be between MIN and MAX"},
        {"CONTROL P = 250, MAX = 200", "line 1: CONTROL default P must be between MIN and MAX"},
    };
    expectMessages("", cases);
}

}  // namespace
}  // namespace velmo
