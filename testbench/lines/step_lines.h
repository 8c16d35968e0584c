// .step: one run of the bench per value of a parameter, as LTspice decks
// write it, each run reported with the point it is:
//
//   .step param NAME list V1 V2 ...
//   .step param NAME START STOP INCREMENT
//   .step dec|oct param NAME START STOP POINTS      (per decade or octave)
//
// NAME is a .param of the bench ("param" may be left out). Each point runs
// the bench read again with NAME set to the point's value, as --set does;
// the points run at once on the machine's cores and print in order, each
// line behind "step NAME=VALUE: ".
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"

namespace velmo::testbench {

// .step ...: into bench.step.
bool readStep(BenchLine& line, BenchFile& bench);

// The most points one .step may make: a sweep of more is a mistake, not a
// bench.
constexpr size_t kMaxStepPoints = 1000;

// Runs every point of `bench`'s .step (read again with `overrides`), `jobs`
// at once (0: as many as the machine has cores). The VCD of point K goes to FILE.stepK.vcd for --vcd
// FILE.vcd. The outcome adds up the points'.
BenchOutcome runSteps(const BenchFile& bench, const std::map<std::string, double>& overrides,
                      const ModelLibrary& library, const BenchOptions& options, std::ostream& out, unsigned jobs);

// A value as SPICE writes it, with a scale factor: 2e-08 is "20n".
std::string engineeringText(double value);

}  // namespace velmo::testbench
