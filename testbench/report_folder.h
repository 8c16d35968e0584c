// --report DIR: the folder that holds the HTML report of a run, index.html,
// beside the VCD file of each bench it draws.
#pragma once

#include <string>
#include <vector>

#include "testbench/bench_file.h"
#include "testbench/bench_run.h"
#include "testbench/report/bench_report.h"

namespace velmo::testbench {

// The VCD a bench writes for the report: "NAME.vcd" in `dir`, NAME made of
// the bench's path so that benches of one run do not share one.
std::string reportVcdPath(const std::string& dir, const std::string& benchPath, size_t index);
// Its timescale: the picosecond, so that the report shows every change
// where it happened.
constexpr Picoseconds kReportTimescale = 1;

// Reads back what the report draws of the VCD `vcdPath` that the bench
// wrote: its checked signals and the rest of its nets, buses and nodes.
bool loadReportWaves(report::BenchReport& report, const BenchFile& bench, const std::string& vcdPath,
                     std::string& error);

// Makes DIR, so that the benches can write their VCD files into it.
bool makeReportFolder(const std::string& dir, std::string& error);

// What is left to fill in after runBench: how the bench ended, how long it
// took, and its waveforms read back from `vcdPath` (none when the bench did
// not run). A VCD that cannot be read back is one more error of the bench.
void completeReport(report::BenchReport& report, const BenchFile& bench, const BenchOutcome& outcome,
                    double seconds, const std::string& vcdPath);

// Writes the GTKWave save file beside the VCD `vcdPath`, with a marker at
// each failed check, zoomed to the run up to `stop`.
bool writeGtkwSave(const std::string& vcdPath, Picoseconds stop, const std::vector<report::CheckMark>& checks);

// Writes DIR/index.html.
bool writeReportFolder(const std::string& dir, const std::vector<report::BenchReport>& benches,
                       const std::string& title, std::string& error);

}  // namespace velmo::testbench
