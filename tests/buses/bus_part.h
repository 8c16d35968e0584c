// A part under test for the serial engines: a compiled and booted script on
// a TestHost, with the simulator's part played by the test: pin changes are
// input changes at the current time, and the callbacks the part asks for are
// delivered in time order as the test moves time on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace velmo::testing {

class BusPart {
public:
    // Pins are given their idle levels before the boot, as the circuit
    // would have them when the simulation starts.
    BusPart(const std::string& script, const std::vector<std::pair<std::string, int>>& idleLevels) {
        std::string message;
        compiled = engine.compile(script, message);
        EXPECT_TRUE(compiled) << message;
        if (!compiled) return;
        for (const auto& [name, level] : idleLevels) host.setPin(pin(name), level);
        host.settlePins();
        check(engine.boot(host, error));
    }

    int pin(const std::string& name) const {
        const auto& names = engine.pinNames();
        const auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << "no pin " << name;
        return static_cast<int>(it - names.begin());
    }

    int level(const std::string& name) const {
        const int p = pin(name);
        return p < static_cast<int>(host.levels.size()) ? host.levels[p] : -1;
    }

    // One input change: the pin takes `level` now.
    void setLevel(const std::string& name, int level) {
        if (!compiled) return;
        host.setPin(pin(name), level);
        check(engine.onInputChange(host, error));
        host.settlePins();
    }

    // Moves time to `t`, delivering every callback due until then.
    void advanceTo(double t) {
        while (compiled) {
            size_t next = host.callbacks.size();
            for (size_t i = delivered_.size(); i < host.callbacks.size(); ++i) delivered_.push_back(false);
            for (size_t i = 0; i < host.callbacks.size(); ++i) {
                if (delivered_[i] || host.callbacks[i].time > t) continue;
                if (next == host.callbacks.size() || host.callbacks[i].time < host.callbacks[next].time) next = i;
            }
            if (next == host.callbacks.size()) break;
            delivered_[next] = true;
            host.now = std::max(host.now, host.callbacks[next].time);
            check(engine.onCallback(host, host.callbacks[next].id, error));
        }
        host.now = std::max(host.now, t);
    }

    // Drive codes the part gave a pin, in order.
    std::vector<int> drivesOf(const std::string& name) const {
        std::vector<int> codes;
        for (const auto& d : host.drives) {
            if (d.pin == pin(name)) codes.push_back(d.code);
        }
        return codes;
    }

    std::vector<std::string> log() const { return host.logTexts(); }

    TestHost host;
    Engine engine;
    bool compiled = false;
    std::string error;   // the first run error, if any

private:
    void check(bool ok) { EXPECT_TRUE(ok) << error; }

    std::vector<bool> delivered_;
};

}  // namespace velmo::testing
