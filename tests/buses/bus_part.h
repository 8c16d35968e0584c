// A part under test for the serial engines: a compiled and booted script on
// a timeline, with the rest of the circuit played by the test through pin
// changes at given times. Unless a test says it expects one, a run error
// fails the test when the part goes out of scope.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/timeline.h"

namespace velmo::testing {

class BusPart {
public:
    // Pins are given their idle levels before the boot, as the circuit
    // would have them when the simulation starts.
    BusPart(const std::string& script, const PinLevels& idleLevels) : tl(script) {
        EXPECT_TRUE(tl.compiled()) << tl.error();
        if (!tl.compiled()) return;
        for (const auto& [name, level] : idleLevels) tl.host.setPin(pin(name), level);
        tl.host.settlePins();
        tl.boot();
    }
    ~BusPart() {
        if (!failureExpected) {
            EXPECT_EQ(tl.error(), "");
        }
    }

    double now() const { return static_cast<double>(tl.nowPs()) * 1e-12; }
    int pin(const std::string& name) const { return tl.pin(name); }
    int level(const std::string& name) const {
        const auto& levels = tl.host.levels;
        const size_t p = static_cast<size_t>(pin(name));
        return p < levels.size() ? levels[p] : -1;
    }

    // One input change `dt` seconds from now; callbacks due before it come first.
    void change(double dt, const std::string& name, int level) { tl.input(now() + dt, {{name, level}}); }
    // Delivers the callbacks due until `t`.
    void advanceTo(double t) { tl.runUntil(t); }

    // Drive codes the part gave a pin, in order.
    std::vector<int> drivesOf(const std::string& name) const {
        std::vector<int> codes;
        for (const auto& d : tl.host.drives) {
            if (d.pin == pin(name)) codes.push_back(d.code);
        }
        return codes;
    }

    std::vector<std::string> log() const { return tl.host.logTexts(); }
    const std::string& error() const { return tl.error(); }

    Timeline tl;
    bool failureExpected = false;
};

}  // namespace velmo::testing
