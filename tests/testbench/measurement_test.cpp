// .meas as ngspice reads, measures and prints it: the bench's measurements
// taken on ngspice's own waveform of a deck must give ngspice's own
// results, line for line; and mistakes in a .meas line say what is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

#include "tests/support/temp_files.h"
#include "tests/analogue/spice_deck.h"
#include "testbench/measure/measurement.h"

namespace velmo::testing {
namespace {

using testbench::Measurement;
using testbench::Trace;

bool noParameters(const std::string&, double&) { return false; }

// Each measurement form, on an RC driven by a pulse: in rises at 10 us
// and 60 us, out follows with tau = 10 us.
const char* const kDeck =
    "meas forms\n"
    "V1 in 0 PULSE(0 1 10u 1u 1u 20u 50u)\n"
    "R1 in out 1k\n"
    "C1 out 0 10n\n"
    ".tran 0.1u 200u\n";
const char* const kMeasurements[] = {
    "tran tdel TRIG v(in) VAL=0.5 RISE=1 TARG v(out) VAL=0.5 RISE=1",
    "tran tdel2 TRIG v(in) VAL=0.5 RISE=2 TARG v(out) VAL=0.5 FALL=LAST",
    "tran tfix TRIG AT=5u TARG v(out) VAL=0.5 FALL=1",
    "tran tcross WHEN v(out)=0.3 CROSS=3",
    "tran tfirst WHEN v(out)=0.3",
    "tran tlater WHEN v(out)=0.3 TD=70u",
    "tran vfind FIND v(in) WHEN v(out)=0.5 FALL=1",
    "tran vat FIND v(out) AT=15u",
    "tran vavg AVG v(out) FROM=0 TO=100u",
    "tran vrms RMS v(out)",
    "tran vmax MAX v(out) FROM=10u TO=40u",
    "tran vmin MIN v(out) FROM=10u TO=40u",
    "tran vint INTEG v(out) FROM=0 TO=50u",
    "tran vmaxat MAX_AT v(out)",
    "tran vminat MIN_AT v(out) FROM=20u TO=50u",
    "tran ipk MAX i(V1)",
    "tran twice PARAM='tdel*2'",
};

TEST(Measurements, NgspicesOwnWaveformGivesNgspicesOwnResults) {
#ifndef VELMO_NGSPICE
    GTEST_SKIP() << "ngspice was not found when this was built (VELMO_REQUIRE_PEERS=ON makes that an error)";
#else
    const std::string deck = ownTempPath("meas.cir"), raw = ownTempPath("meas.raw"), log = ownTempPath("meas.log");
    const RemovedOnSuccess files{deck, raw, log, log + ".raw"};
    {
        std::ofstream out(deck);
        out << kDeck;
        for (const char* m : kMeasurements) out << ".meas " << m << '\n';
        out << ".end\n";
    }
    std::remove(raw.c_str());
    // ngspice measures only without a raw file, so it runs twice: for its
    // results, and for the waveform they came from.
    const std::string measure = std::string(VELMO_NGSPICE) + " -b " + deck + " > " + log + " 2>&1";
    const std::string wave = std::string("SPICE_ASCIIRAWFILE=1 ") + VELMO_NGSPICE + " -b -r " + raw + " " + deck +
                             " > " + log + ".raw 2>&1";
    ASSERT_EQ(std::system(measure.c_str()), 0) << "ngspice failed, see " << log;
    ASSERT_EQ(std::system(wave.c_str()), 0) << "ngspice failed, see " << log << ".raw";
    Vectors vectors;
    std::string error;
    ASSERT_TRUE(readRaw(raw, vectors, error)) << error;
    std::map<std::string, Trace> traces;
    for (const auto& [name, values] : vectors) {
        if (name == "time") continue;
        Trace& t = traces[name];
        for (size_t k = 0; k < values.size(); ++k) {
            t.time.push_back(vectors["time"][k].real());
            t.value.push_back(values[k].real());
        }
    }
    // ngspice's lines: NAME = VALUE and its details, as printed.
    std::map<std::string, std::string> printed;
    {
        std::ifstream in(log);
        const std::regex result("^([a-z0-9_]+) += +(.*)$");
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_match(line, m, result)) printed[m[1]] = line;
    }
    std::map<std::string, double> earlier;
    for (const char* text : kMeasurements) {
        Measurement m;
        ASSERT_TRUE(testbench::parseMeasurement(text, noParameters, m, error)) << text << ": " << error;
        const testbench::MeasureResult r = testbench::evaluateMeasurement(
            m, [&](const std::string& name) -> const Trace* {
                // ngspice names its vectors in lower case.
                std::string key = name;
                for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto found = traces.find(key);
                return found == traces.end() ? nullptr : &found->second;
            },
            earlier);
        ASSERT_TRUE(r.found) << text << ": " << r.failure;
        earlier[m.name] = r.value;
        ASSERT_EQ(printed.count(m.name), 1u) << m.name << " is not in ngspice's output, see " << log;
        // The same numbers, printed alike: each of ngspice's values agrees
        // with ours to the digits it prints.
        const std::string ours = testbench::formatMeasurement(m, r), theirs = printed[m.name];
        const std::regex number("[-+]?[0-9]\\.[0-9]+e[-+][0-9]+");
        std::vector<double> a, b;
        for (std::sregex_iterator i(ours.begin(), ours.end(), number), end; i != end; ++i) a.push_back(std::stod(i->str()));
        for (std::sregex_iterator i(theirs.begin(), theirs.end(), number), end; i != end; ++i) b.push_back(std::stod(i->str()));
        ASSERT_EQ(a.size(), b.size()) << "ours:   " << ours << "\ntheirs: " << theirs;
        // ngspice ends an AVG's window at the first timepoint at or past TO
        // (its to= says 100.05us for TO=100u), where the bench ends it at TO
        // itself: the last part-step apart, within the 1e-3 that a deck's
        // results are held to.
        const double tolerance = m.kind == Measurement::Kind::Avg ? 1e-3 : 2e-5;
        for (size_t k = 0; k < a.size(); ++k)
            EXPECT_NEAR(a[k], b[k], std::fabs(b[k]) * tolerance + 1e-15) << "ours:   " << ours << "\ntheirs: " << theirs;
        EXPECT_EQ(ours.substr(0, ours.find('=') + 3), theirs.substr(0, theirs.find('=') + 3)) << theirs;
    }
#endif
}

TEST(Measurements, MistakesInAMeasLineSayWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ".meas wants an analysis, TRAN or AC, a name and what to measure"},
        {"dc x WHEN v(a)=1", ".meas dc: only TRAN and AC measurements are made"},
        {"tran x MAX vdb(a)", "vdb(a) is a part of an AC value; .meas tran reads V() and I()"},
        {"ac x FIND i(v1) AT=1k", ".meas ac reads node voltages: V(), VR(), VI(), VM(), VP() and VDB(), not i(v1)"},
        {"ac x MAX vq(a)", "max wants a signal such as V(out) or I(V1), not 'vq(a)'"},
        {"tran 1x WHEN v(a)=1", ".meas tran wants a name that starts with a letter"},
        {"tran x", ".meas tran x wants what to measure: TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, PP, INTEG, MIN_AT, MAX_AT or PARAM"},
        {"tran x SUM v(a)", "unknown measurement 'sum': TRIG, WHEN, FIND, DERIV, AVG, RMS, MIN, MAX, PP, INTEG, MIN_AT, MAX_AT or PARAM"},
        {"tran x WHEN a=1", "WHEN wants SIGNAL=level, such as V(out)=2.5, not 'a'"},
        {"tran x WHEN v(a)=fast", "WHEN: 'fast' is not a number"},
        {"tran x WHEN v(a)=1 RISE=0", "rise wants a count from 1, or LAST, not 0"},
        {"tran x TRIG v(a) VAL=1", "TRIG wants its TARG"},
        {"tran x TRIG v(a) 1 TARG v(b) VAL=1", "TRIG v(a) wants VAL=level"},
        {"tran x AVG v(a) FROM=2u TO=1u", "TO is before FROM"},
        {"tran x AVG v(a) AT=1u", "avg takes FROM= and TO=, not 'at'"},
        {"tran x FIND v(a) 1u", "find v(a) wants AT=time or WHEN SIGNAL=level"},
        {"tran x PARAM=tdel*2", "PARAM wants its expression in quotes or braces: PARAM='tdel*2'"},
        {"tran x MAX v(a) extra", "max takes FROM= and TO=, not 'extra'"},
        {"tran x WHEN v(a)=1 junk", "'junk' is more than the measurement takes"},
    };
    for (const auto& [text, message] : cases) {
        Measurement m;
        std::string error;
        EXPECT_FALSE(testbench::parseMeasurement(text, noParameters, m, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// What a measurement finds on a ramp it can check by hand, and why it
// finds nothing where there is nothing to find.
TEST(Measurements, OnARampByHand) {
    Trace ramp{{0, 1e-6, 2e-6, 3e-6}, {0, 1, 2, 1}}, level{{0, 3e-6}, {1.5, 1.5}};
    const auto traces = [&](const std::string& name) -> const Trace* {
        return name == "v(a)" ? &ramp : name == "v(b)" ? &level : nullptr;
    };
    const struct {
        const char* text;
        bool found;
        double value;
        const char* failure;
    } cases[] = {
        {"tran t WHEN v(a)=1.5", true, 1.5e-6, ""},
        {"tran t WHEN v(a)=1.5 FALL=1", true, 2.5e-6, ""},
        {"tran t WHEN v(a)=1.5 CROSS=LAST", true, 2.5e-6, ""},
        {"tran t WHEN v(a)=1.5 CROSS=3", false, 0, "out of interval: v(a) has only 2 crossings of 1.5"},
        {"tran t WHEN v(a)=5", false, 0, "out of interval: v(a) has no crossing of 5"},
        {"tran t WHEN v(a)=1.5 RISE=1 TD=2u", false, 0, "out of interval: v(a) has no rising crossing of 1.5"},
        {"tran t WHEN v(a)=v(b) FALL=1", true, 2.5e-6, ""},
        {"tran d DERIV v(a) AT=0.5u", true, 1e6, ""},
        {"tran d DERIV v(a) AT=2.5u", true, -1e6, ""},
        {"tran d DERIV v(a) WHEN v(a)=1.5 FALL=1", true, -1e6, ""},
        {"tran f FIND v(a) AT=2.5u", true, 1.5, ""},
        {"tran f FIND v(a) AT=4u", false, 0, "out of interval: the run has no v(a) at that time"},
        {"tran p PP v(a)", true, 2, ""},
        {"tran i INTEG v(a) FROM=0 TO=2u", true, 2e-6, ""},
        {"tran n AVG v(c)", false, 0, "no values of v(c)"},
    };
    for (const auto& c : cases) {
        Measurement m;
        std::string error;
        ASSERT_TRUE(testbench::parseMeasurement(c.text, noParameters, m, error)) << c.text << ": " << error;
        const testbench::MeasureResult r = testbench::evaluateMeasurement(m, traces, {});
        EXPECT_EQ(r.found, c.found) << c.text << ": " << r.failure;
        if (c.found) EXPECT_NEAR(r.value, c.value, std::fabs(c.value) * 1e-12) << c.text;
        else EXPECT_EQ(r.failure, c.failure) << c.text;
    }
}

}  // namespace
}  // namespace velmo::testing
