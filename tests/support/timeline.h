// A small simulator for scenario tests: it compiles a script into an Engine,
// keeps a picosecond clock as the digital simulator does, and delivers the
// callbacks the script asks for in time order (ties in request order), so a
// test reads as a timeline:
//
//   Timeline tl("PIN IN, OUT\n ON EVENT EI_INPUT\n OUT = IN\n ENDON\n");
//   tl.boot();                      // 0: EI_BOOT
//   tl.input(2e-6, {{"IN", 1}});    // 2 us: IN rises, EI_INPUT
//   tl.runUntil(1e-3);              // callbacks due until 1 ms
//   EXPECT_EQ(tl.drives(), Lines({"2u OUT=6"}));
//
// Times given by a test are seconds, rounded to whole picoseconds; delays
// the script requests are truncated to picoseconds, as the simulator does.
// Analogue scripts are evaluated with load() (tentative) and accept()
// (evaluation plus commit). After the first failed operation the timeline
// is inert, like the model, and error() holds the message.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace velmo::testing {

using Lines = std::vector<std::string>;
using PinLevels = std::vector<std::pair<std::string, int>>;

// One step of a scripted timeline: an input change at `time` when `pins`
// is given, else the callbacks due up to `time`.
struct Step {
    double time;
    PinLevels pins = {};
};

// Picoseconds as text with the largest unit that keeps it exact:
// 0, 1m, 2u, 1500n, 7p.
std::string formatTime(int64_t ps);

class Timeline {
public:
    explicit Timeline(const std::string& script,
                      std::map<std::string, std::string> properties = {});

    bool compiled() const { return compiled_; }
    bool failed() const { return !error_.empty(); }
    // The compile or run error, "line N: ..."; empty while all went well.
    const std::string& error() const { return error_; }

    int pin(const std::string& name) const;

    // Digital boot at the present time (0 unless the clock was moved).
    bool boot();
    // Delivers the callbacks due before t, then sets the pins to the given
    // levels at t and delivers the input change.
    bool input(double t, const PinLevels& levels);
    // Delivers every callback due up to and including t; the clock ends at t.
    bool runUntil(double t);
    // Boots (unless the script has NODE pins) and plays the steps in order.
    bool play(const std::vector<Step>& steps);
    // Analogue timepoints: the callbacks due before t first, then a
    // tentative evaluation (load) or an evaluation and a commit (accept).
    bool load(double t, bool live = false);
    bool accept(double t);

    int64_t nowPs() const { return now_; }
    // Log lines as "<time> <text>", pin drives as "<time> <pin>=<code>".
    Lines log() const;
    Lines drives() const;

    Engine engine;
    TestHost host;

private:
    struct Due {
        int64_t time;
        uint64_t order;
        int id;
        bool operator<(const Due& other) const {
            return time != other.time ? time < other.time : order < other.order;
        }
    };

    bool ok(bool result, const std::string& message);
    void setNow(int64_t ps);
    void collectRequests();
    bool deliverBefore(int64_t ps, bool inclusive);

    bool compiled_ = false;
    std::string error_;
    int64_t now_ = 0;
    size_t requestsSeen_ = 0;
    uint64_t nextOrder_ = 0;
    std::set<Due> queue_;      // pending callbacks in delivery order
};

}  // namespace velmo::testing
