// The digital timing checks a part author reads without SPICE:
//
//   .check period NET [RISING|FALLING] [MIN=T] [MAX=T] [FROM T1] [TO T2]
//   .check freq NET [MIN=F] [MAX=F] [FROM T1] [TO T2]         (rising to rising)
//   .check duty NET [MIN=D] [MAX=D] [FROM T1] [TO T2]         (high time / period)
//   .check width NET HIGH|LOW [MIN=T] [MAX=T] [FROM T1] [TO T2]
//   .check delay FROM_NET RISING|FALLING|EDGE TO_NET RISING|FALLING|EDGE [MIN=T] [MAX=T] [FROM T1] [TO T2]
//   .check setup DATA CLK RISING|FALLING T   (DATA still for T before each CLK edge)
//   .check hold DATA CLK RISING|FALLING T    (DATA still for T after each CLK edge)
//   .check nolog "TEXT" | .check nolog match "PATTERN"      (never in the log)
//
// Each measures every instance in its window (every period, every pulse,
// every FROM edge with the first TO edge after it) and fails at the first
// that falls outside its bounds, saying what it was and when.
#pragma once

#include <memory>
#include <vector>

#include "testbench/file/bench_line.h"
#include "testbench/report/checks.h"

namespace velmo::testbench {

// The rest of ".check KIND ..." for these kinds; false when `kind` is none
// of them.
bool isTimingCheck(const std::string& kind);
bool readTimingCheck(BenchLine& line, const std::string& kind, BenchFile& bench, CheckLine& check);

// `nets`: the check's nets (two for a delay; none for nolog).
std::unique_ptr<BenchCheck> makeTimingCheck(Kernel& kernel, const CheckLine& line, std::vector<CheckTarget> nets,
                                            Picoseconds stop);

}  // namespace velmo::testbench
