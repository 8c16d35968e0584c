// Runs a parsed bench: builds the circuit (parts from the library, nets,
// stimuli, pulls, controls, bus masters, checks, and the analogue side),
// runs its analyses (.op, .ac, then the kernel, with the analogue solver
// beside it, up to the .tran stop time), and reports.
//
// What a run prints on `out`, in this order (others match these lines):
//   FILE:LINE: warning: ...               a property the script does not read
//   TIME: PART: TEXT                      each line a part logs, warns or
//                                         reports as an error, in time order
//   TIME: MASTER: TRANSACTION             each bus master's transaction
//   TIME: trace PART: CALL                each slot call, with --trace
//   TIME: warning: drivers fight on NET: WHO drives L, ...
//                                         the first time on each net
//   FILE: warning: the drivers of NET fought N times ...
//                                         each net whose drivers fought
//   FILE:LINE: pass: WHAT                 each check, in bench order
//   FILE:LINE: FAIL: WHAT: expected E, got A
//   op: V(node) = VALUE                   .op: each signal of .print (or node)
//   ac: N frequencies from F1 Hz to F2 Hz .ac (the values go to --csv)
//   FILE: error: TEXT                     the run could not go on
//   FILE: FAIL: --strict: ...              with --strict, when the run warned
//   N passed, M failed                    the checks
// TIME is the simulation time as velmo run writes it (0s, 1.5us, 20ns).
// Setup mistakes (a bad script, a pin the bench does not connect) print
// "FILE:LINE: error: ..." instead, and nothing runs.
#pragma once

#include <ostream>
#include <string>

#include "testbench/bench_file.h"
#include "testbench/model_library.h"

namespace velmo::testbench {

struct BenchOptions {
    std::string vcdPath;          // --vcd: empty for none
    std::string csvPath;          // --csv: the analogue signals per timepoint; empty for none
    Picoseconds timescale = 0;    // --timescale: 0 picks one (see vcd_writer.h)
    bool trace = false;           // --trace
    bool progress = false;        // a progress line on stderr for long runs
    bool strict = false;          // --strict: a warning in the run fails it
};

struct BenchOutcome {
    enum class Status { Passed, Failed, SetupError } status = Status::Passed;
    int passed = 0;
    int failed = 0;
    bool partError = false;       // a part reported an error
    int exitCode() const { return status == Status::SetupError ? 2 : status == Status::Failed ? 1 : 0; }
};

// Runs `bench` with parts made by `library`, printing as above on `out`.
// Setup errors go to `out` as well, so one stream holds the whole story.
BenchOutcome runBench(const BenchFile& bench, const ModelLibrary& library, const BenchOptions& options,
                      std::ostream& out);

// A time as velmo run writes it: the largest unit that keeps the number at
// 1 or more, 10 significant digits (0s, 1.5us, 20ns, 3ps).
std::string formatTime(Picoseconds ps);

}  // namespace velmo::testbench
