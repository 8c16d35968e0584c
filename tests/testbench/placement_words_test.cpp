// A name the bench does not have, found while the circuit is built, is
// refused with the columns of its word, so that an editor marks the word
// and not the whole line.
#include <gtest/gtest.h>

#include "bench_fixture.h"

namespace velmo::testing {
namespace {

class PlacementWords : public BenchTest {
protected:
    // The first mistake building the bench finds.
    Diagnostic placementError(const std::string& bench) {
        write("b.cir", bench);
        testbench::BenchFile file;
        Diagnostic unread;
        if (!testbench::readBench(path("b.cir"), file, unread)) {
            ADD_FAILURE() << "unread: " << compilerLine(unread);
            return unread;
        }
        std::ostringstream out;
        const testbench::BenchOutcome outcome = testbench::checkBench(file, *library_, out);
        if (outcome.problems.empty()) {
            ADD_FAILURE() << "no mistake in\n" << bench;
            return {};
        }
        return outcome.problems.front();
    }
};

TEST_F(PlacementWords, AMistakeAboutANameMarksItsWord) {
    write("s.velmo", "PIN A, B, Y\nCONTROL K = 5, MIN = 0, MAX = 10\nY = A & B\n");
    const std::string parts = ".tran 1u\nXU1 s.velmo A=a B=b Y=y\n.bus ab a b\nV1 in 0 1\nR1 in 0 1k\n";
    const struct {
        const char* line;   // the bench's sixth line
        int column, endColumn;
        const char* text;
    } cases[] = {
        {".check at 20n y=1 q=1", 19, 20, "no net or bus named q in the bench"},
        {".check at 20n ab=7", 15, 17, "the value 7 does not fit in ab"},
        {".check defined y nothere from 1n", 18, 25, "no net or bus named nothere in the bench"},
        {".check noconflict ab yy", 22, 24, "no net or bus named yy in the bench; did you mean y?"},
        {".check edges ab 1", 14, 16, "ab is a bus; edges are counted on one net"},
        {".check delay a rising ab rising MAX=1n", 23, 25, "ab is a bus; a timing check reads one net"},
        {".check setup b clk rising 1n", 16, 19, "no net or bus named clk in the bench"},
        {".check meas tpd MAX=1n", 13, 16, "no .meas line measures tpd"},
        {".check meas tpd=1n TOL=1p", 13, 16, "no .meas line measures tpd"},
        {".check at 20n V(nothere) 5", 17, 24, "no analogue node named nothere for V(nothere)"},
        {".control XU2 K 1", 10, 13, "no part named XU2; did you mean XU1?"},
        {".control XU1 KNOB 1", 14, 18, "XU1 has no CONTROL KNOB (its CONTROLs: K)"},
        {".opendrain XU9 Y", 12, 15, "no part named XU9; did you mean XU1?"},
        {".opendrain XU1 Y Q", 18, 19, "XU1 has no pin Q on its part line"},
    };
    for (const auto& c : cases) {
        const Diagnostic d = placementError(parts + c.line + "\n");
        EXPECT_EQ(d.text, c.text) << c.line;
        EXPECT_EQ(d.line, 6) << c.line;
        EXPECT_EQ(d.column, c.column) << c.line;
        EXPECT_EQ(d.endColumn, c.endColumn) << c.line;
    }

    // The PIN=NET word of a part line, for a pin its script lacks.
    const Diagnostic pin = placementError(".tran 1u\nXU1 s.velmo A=a B=b Y=y Q=q\n");
    EXPECT_EQ(pin.text, "XU1: the script has no pin Q (its pins: A, B, Y)");
    EXPECT_EQ(pin.column, 25);
    EXPECT_EQ(pin.endColumn, 28);
    // A word whose text is not as written there (a {parameter}) leaves the
    // whole line marked.
    const Diagnostic substituted = placementError(".param v=1\n" + parts + ".check at 20n q={v}\n");
    EXPECT_EQ(substituted.text, "no net or bus named q in the bench");
    EXPECT_EQ(substituted.line, 7);
    EXPECT_EQ(substituted.column, -1);
}

}  // namespace
}  // namespace velmo::testing
