// --report DIR: the folder that holds the HTML report of a run, index.html,
// beside the VCD file of each bench it draws.
#pragma once

#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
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
// wrote: the signals named in `only` (as the bench names them: a net, a
// bus, V(node)), or else its checked signals and the rest of its nets,
// buses and nodes; in `windows`, or else the report's.
bool loadReportWaves(report::BenchReport& report, const BenchFile& bench, const std::string& vcdPath,
                     std::string& error, const std::vector<std::string>& only = {},
                     const std::vector<report::WaveWindow>& windows = {});

// Makes DIR, so that the benches can write their VCD files into it.
bool makeReportFolder(const std::string& dir, std::string& error);

// What is left to fill in after runBench: how the bench ended, how long it
// took, and its waveforms read back from `vcdPath` (none when the bench did
// not run). A VCD that cannot be read back is one more error of the bench.
void completeReport(report::BenchReport& report, const BenchFile& bench, const BenchOutcome& outcome,
                    double seconds, const std::string& vcdPath);

// --plot FILE: the picture of the run whose VCD is `vcdPath`, `report`
// holding its checks and log; FILE.svg as SVG, FILE.png converted from it
// by rsvg-convert (not on Windows). `nets` chooses the rows.
bool writePlot(const std::string& file, report::BenchReport& report, const BenchFile& bench,
               const std::string& vcdPath, const std::vector<std::string>& nets, std::string& error);

// Writes the GTKWave save file beside the VCD `vcdPath`, with a marker at
// each failed check, zoomed to the run up to `stop`.
bool writeGtkwSave(const std::string& vcdPath, Picoseconds stop, const std::vector<report::CheckMark>& checks);

// Writes DIR/index.html, with the coverage of `scripts` when counted.
bool writeReportFolder(const std::string& dir, const std::vector<report::BenchReport>& benches,
                       const std::vector<report::ScriptView>& scripts, const std::string& title, std::string& error);

}  // namespace velmo::testbench
