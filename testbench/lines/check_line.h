// What the kinds of .check share.
#pragma once

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

// [FROM T1] [TO T2] at the end of a check, into check.from and check.to.
bool readWindow(BenchLine& line, BenchFile& bench, CheckLine& check);

}  // namespace velmo::testbench
