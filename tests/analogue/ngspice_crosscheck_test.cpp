// The bench's solver against ngspice on the same decks, unchanged: every
// node voltage and branch current, compared at ngspice's timepoints (the
// bench's solver lands a timepoint on each, as it does on digital events)
// or at the same frequencies, within a stated tolerance of the vector's
// swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>


#include "tests/support/temp_files.h"
#include "tests/analogue/measure_decks.h"
#include "tests/analogue/spice_deck.h"

namespace velmo::testing {
namespace {

struct CrossCheck {
    const char* deck;
    double tolerance;   // of the largest |value| of each vector
};

// Tolerances: both solvers hold each timepoint to reltol = 1e-3 and their
// truncation error to the same rule, but choose their steps apart; the
// worst differences are right after the corners of a source. Circuits
// without a stored state (the controlled sources but for G's capacitor,
// the .ic decks once settled) agree to rounding. A diode's charge is
// integrated with steps of its own choosing on each side, near 1e-3 of
// its current's swing where it turns on. A switch changes state where its
// control crosses here, and at ngspice's first timepoint past the crossing
// there: up to one TMAX (0.1 us) of the wrong state on a 45 us time
// constant, 2e-3 of the swing.
const CrossCheck crossChecks[] = {
    {"rc_pulse.cir", 1e-3},   {"rl_step.cir", 1e-3},       {"rlc_sin.cir", 1e-3}, {"pwl_ladder.cir", 1e-3},
    {"exp_rc.cir", 1e-3},     {"divider_op.cir", 1e-9},    {"rc_lowpass_ac.cir", 1e-6}, {"source_defaults.cir", 1e-6},
    {"controlled_sources.cir", 1e-6}, {"diode_rectifier.cir", 2e-3}, {"diode_breakdown.cir", 2e-3},
    {"switch_hysteresis.cir", 2e-3}, {"initial_uic.cir", 1e-6}, {"initial_op.cir", 1e-6},
};

std::string deckPath(const char* name) { return std::string(VELMO_ANALOGUE_DECKS) + "/" + name; }

std::complex<double> interpolate(const std::vector<std::complex<double>>& times,
                                 const std::vector<std::complex<double>>& values, double t) {
    const auto after = std::lower_bound(times.begin(), times.end(), t,
                                        [](const std::complex<double>& a, double b) { return a.real() < b; });
    if (after == times.begin()) return values.front();
    if (after == times.end()) return values.back();
    const size_t k = after - times.begin();
    const double t0 = times[k - 1].real(), t1 = times[k].real();
    const double w = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
    return values[k - 1] + (values[k] - values[k - 1]) * w;
}

class NgspiceCrossCheck : public ::testing::TestWithParam<CrossCheck> {};

TEST_P(NgspiceCrossCheck, AgreesWithNgspice) {
#ifndef VELMO_NGSPICE
    GTEST_SKIP() << "ngspice was not found when this was built (VELMO_REQUIRE_PEERS=ON makes that an error)";
#else
    const CrossCheck& check = GetParam();
    const std::string raw = ownTempPath(std::string(check.deck) + ".raw");
    const RemovedOnSuccess files{raw, raw + ".log"};
    std::filesystem::remove(raw);
    const std::string command = std::string("SPICE_ASCIIRAWFILE=1 ") + VELMO_NGSPICE + " -b -r " + raw + " " +
                                deckPath(check.deck) + " > " + raw + ".log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ngspice failed on " << check.deck << ", see " << raw << ".log";
    Vectors theirs, ours;
    std::string error;
    ASSERT_TRUE(readRaw(raw, theirs, error)) << error;
    Deck deck;
    ASSERT_TRUE(readDeck(deckPath(check.deck), deck, error)) << error;
    const bool transient = theirs.count("time") != 0;
    const bool ac = theirs.count("frequency") != 0;
    std::vector<double> landOn;
    if (transient)
        for (const auto& t : theirs["time"]) landOn.push_back(t.real());
    ASSERT_TRUE(runDeck(deck, ours, error, landOn)) << error;

    if (ac) {
        ASSERT_EQ(ours["frequency"].size(), theirs["frequency"].size());
    }
    int compared = 0;
    for (const auto& [name, expected] : theirs) {
        if (name == "time" || name == "frequency") continue;
        ASSERT_TRUE(ours.count(name)) << "no vector " << name << " from the bench's solver";
        ASSERT_FALSE(expected.empty()) << "ngspice gave no points of " << name;
        ++compared;
        const std::vector<std::complex<double>>& got = ours[name];
        double swing = 0;
        for (const auto& v : expected) swing = std::max(swing, std::abs(v));
        double worst = 0, worstAt = 0;
        for (size_t k = 0; k < expected.size(); ++k) {
            std::complex<double> value;
            double at = 0;
            if (transient) {
                at = theirs["time"][k].real();
                value = interpolate(ours["time"], got, at);
            } else {
                ASSERT_LT(k, got.size());
                if (ac) {
                    at = theirs["frequency"][k].real();
                    ASSERT_NEAR(ours["frequency"][k].real(), at, at * 1e-12);
                }
                value = got[k];
            }
            const double difference = std::abs(value - expected[k]);
            if (difference > worst) {
                worst = difference;
                worstAt = at;
            }
        }
        EXPECT_LE(worst, check.tolerance * swing + 1e-12)
            << check.deck << ": " << name << " differs by " << worst << " at " << worstAt << " (swing " << swing << ")";
        std::printf("%-18s %-8s worst difference %.3g of a swing of %.3g\n", check.deck, name.c_str(), worst, swing);
    }
    EXPECT_GT(compared, 0) << "ngspice gave no vector to compare";
#endif
}

// A deck put beside the others is cross-checked too, not left out of the
// table unseen.
TEST(NgspiceDecks, EveryDeckIsCrossChecked) {
    for (const auto& entry : std::filesystem::directory_iterator(VELMO_ANALOGUE_DECKS)) {
        const std::string name = entry.path().filename().string();
        const bool listed = std::any_of(std::begin(crossChecks), std::end(crossChecks),
                                        [&](const CrossCheck& c) { return name == c.deck; }) ||
                            std::any_of(std::begin(kMeasureDecks), std::end(kMeasureDecks),
                                        [&](const char* deck) { return name == deck; });
        EXPECT_TRUE(listed) << name << " is not in the cross-checks";
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, NgspiceCrossCheck, ::testing::ValuesIn(crossChecks),
                         [](const ::testing::TestParamInfo<CrossCheck>& info) {
                             std::string name = info.param.deck;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

}  // namespace
}  // namespace velmo::testing
