// Turns a parsed bench into a circuit on the kernel: nets by name, buses,
// parts loaded from the library with their pins and CONTROL buses,
// stimuli, pulls and checks, and the list of signals a VCD shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testbench/circuit/analogue_bench.h"
#include "testbench/lines/measure_lines.h"
#include "testbench/file/bench_file.h"
#include "testbench/circuit/bench_part.h"
#include "testbench/lines/buses/bus_report.h"
#include "testbench/report/checks.h"
#include "testbench/circuit/drive_fights.h"
#include "testbench/circuit/kernel.h"
#include "testbench/circuit/model_library.h"
#include "testbench/report/vcd_writer.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

struct BenchCircuit {
    Kernel kernel;
    std::vector<std::unique_ptr<BenchPart>> parts;      // bench order
    std::vector<std::unique_ptr<Element>> elements;     // clocks and the like
    std::vector<std::unique_ptr<BenchCheck>> checks;    // bench order
    // What a VCD shows: the nets, buses and part pins only when wanted
    // (they take about as much memory as the parts' own objects).
    bool wantSignals = true;
    std::vector<VcdSignal> signals;
    std::vector<Diagnostic> warnings;                   // found while building, before the run
    // The analogue half, when the bench has analogue elements, parts with
    // NODE pins, bridges or an analogue analysis.
    std::unique_ptr<AnalogueBench> analogue;
    std::unique_ptr<BusReport> busReport;               // the bus masters' log and verdicts
    std::unique_ptr<BenchMeasures> measures;            // .meas, when the bench has any
    DriveFights fights;                                 // nets whose drivers fought
};

// The clocks of one bench change their nets at most this many times up to
// the stop time, so that no bench asks for hours of work (a 2 ps clock for
// a second would be 10^12 edges).
constexpr uint64_t kMaxClockEdges = 100000000;

// Builds everything but does not call the parts' setup slots yet. On
// failure `error` says why, at its bench line (or a script's own line).
bool buildCircuit(const BenchFile& bench, const ModelLibrary& library, PartObserver& observer,
                  BenchCircuit& circuit, Diagnostic& error);

}  // namespace velmo::testbench
