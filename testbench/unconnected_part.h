// A script run as a bench of one part with nothing connected (velmo run
// SCRIPT): the part made by the model library and played through its slots
// as on any bench, by the bench's kernel, up to and including `until`.
//
// Nothing connected means:
//   - each script pin is alone on a net of its own: it reads what the part
//     drives on it (no valid level before), and no change of it is ever
//     told to the part, as every change there is the part's own;
//   - a CONTROL's bus pins are driven with its start value, as on a bench,
//     which no one changes: that is their first state, not a change the
//     part is told of;
//   - NODE pins are on no circuit: the part sees 0 V on every one, and its
//     stamps go nowhere; the part is loaded and accepted at fixed
//     timepoints, every `step` from 0 (the last one at or before `until`),
//     after the digital events due by then, as nothing asks for others.
// A lone part has no nets that could oscillate: an instant ends when its
// callbacks stop coming, and the library's rule for callbacks that keep
// coming due at one instant (velmo/instant_callbacks.h) is the only limit
// of an instant.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "testbench/circuit/analogue_bench.h"
#include "testbench/circuit/bench_part.h"
#include "testbench/circuit/kernel.h"
#include "testbench/circuit/model_library.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

struct UnconnectedSettings {
    std::string script;                              // the script file
    std::map<std::string, std::string> properties;   // the part's, as given
    Picoseconds until = 0;
    Picoseconds step = 1000000;                      // timepoints of a script with NODE pins
    uint64_t maxCallbacks = Kernel::kMaxEvents;      // the most callbacks the part is given
    // A transient stops after as many timepoints as a bench's may take.
    int64_t maxTimepoints = AnalogueBench::kMaxTimepoints;
};

struct UnconnectedEnd {
    enum class Kind {
        Reached,             // the run reached `until` (the part may have stopped with an error on the way)
        SetupError,          // the script could not be placed: `error` says why; nothing ran
        ClockStandsStill,    // the part's callbacks kept coming due at `at`: the library stopped it there
        CallbacksRanOut,     // the part took maxCallbacks callbacks; the last at `at`
        TooManyTimepoints,   // the part took maxTimepoints timepoints; the last at `at`
    } kind = Kind::Reached;
    Picoseconds at = 0;
    Diagnostic error;
};

// Runs the script as above; what the part logs, warns, reports as its
// error and drives (with observer.hearingDrives) goes to `observer` as it
// happens.
UnconnectedEnd runUnconnected(const UnconnectedSettings& settings, const ModelLibrary& library,
                              PartObserver& observer);

}  // namespace velmo::testbench
