// Runs a parsed bench: builds the circuit (parts from the library, nets,
// stimuli, pulls, controls, bus masters, checks, and the analogue side),
// runs its analyses (.op, .ac, then the kernel, with the analogue solver
// beside it, up to the .tran stop time), and reports.
//
// What a run prints on `out`, in this order (others match these lines):
//   FILE:LINE: warning: ...               a property the script does not read
//   TIME: PART: TEXT                      each line a part logs or warns,
//                                         control characters escaped (\x0a)
//   SCRIPT:LINE: error: TEXT (PART at TIME)  a part's run-time error,
//   TIME: MASTER: TRANSACTION             each bus master's transaction
//                                         (at its start time),
//   TIME: trace PART: CALL                each slot call, with --trace,
//                                         all of these in time order
//   TIME: warning: drivers fight on NET: WHO drives L, ...
//                                         the first time on each net
//   FILE: warning: the drivers of NET fought N times ...
//                                         each net whose drivers fought
//   NAME = VALUE ...                      each .meas result, as ngspice prints it
//   FILE:LINE: pass: WHAT                 each check, in bench order
//   FILE:LINE: FAIL: WHAT: expected E, got A
//   op: V(node) = VALUE                   .op: each signal of .print (or node)
//   ac: N frequencies from F1 Hz to F2 Hz .ac (the values go to --csv)
//   FILE: error: TEXT                     the run could not go on
//   FILE: FAIL: --strict: ...              with --strict, when the run warned
//   N passed, M failed                    the checks, and the parts' errors
//                                         as failures
// TIME is the simulation time as velmo run writes it (0s, 1.5us, 20ns).
// Setup mistakes (a bad script, a pin the bench does not connect) print
// "FILE:LINE: error: ..." instead (on options.setupErrors when given),
// and nothing runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
#include "testbench/circuit/model_library.h"
#include "testbench/report/bench_report.h"
#include "testbench/report/time_text.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

struct BenchOptions {
    std::string vcdPath;          // --vcd: empty for none
    std::string csvPath;          // --csv: the analogue signals per timepoint, and the .meas
                                  // results in FILE.meas.csv; empty for none
    Picoseconds timescale = 0;    // --timescale: 0 picks one (see vcd_writer.h)
    bool trace = false;           // --trace
    bool progress = false;        // a progress line on stderr for long runs
    report::BenchReport* report = nullptr;   // --report: filled with the checks, log and errors it shows
    // Where the mistakes that stop the bench before it runs go (velmo run:
    // stderr); null: on `out` with the rest.
    std::ostream* setupErrors = nullptr;
    bool strict = false;          // --strict: a warning in the run fails it
};

// A check's verdict, as CI servers list it.
struct CheckResult {
    std::string file;                    // the file of the check's line, and its line there
    int line = 0;
    bool passed = false;
    std::string what;                    // "q at 100ns"
    std::string expected, actual;        // when it failed
};

struct BenchOutcome {
    // Errored: a part reported an error; SetupError: nothing ran.
    enum class Status { Passed, Failed, Errored, SetupError } status = Status::Passed;
    int passed = 0;
    int failed = 0;               // checks
    int partErrors = 0;           // parts that stopped with an error
    // What went wrong, in the order printed: failed checks, errors of the
    // bench, of the run and of the parts (these last at the end).
    std::vector<Diagnostic> problems;
    std::vector<CheckResult> checks;   // every check and measurement that can fail, in bench order
    std::vector<MeasureValue> measures;   // every .meas line's outcome, in bench order
    int exitCode() const { return status == Status::SetupError ? 2 : status == Status::Passed ? 0 : 1; }
};

// A problem as the run prints it: "FILE:LINE: FAIL: WHAT: expected E, got
// A" for a failed check, "FILE:LINE: error: TEXT" for the rest.
std::string problemLine(const Diagnostic& problem);

// Runs `bench` with parts made by `library`, printing as above on `out`,
// setup errors on `options.setupErrors` when given.
BenchOutcome runBench(const BenchFile& bench, const ModelLibrary& library, const BenchOptions& options,
                      std::ostream& out);

// Everything a run does before its first instant, and no more: reads every
// part's script, maps the pins, places the lines, and prints the warnings
// and the first mistake as runBench would (velmo check BENCH). Passed or
// SetupError.
BenchOutcome checkBench(const BenchFile& bench, const ModelLibrary& library, std::ostream& out);


}  // namespace velmo::testbench
