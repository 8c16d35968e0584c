// What the HTML report needs of a bench that only the bench knows: where
// in time each check looked and which signals it read, and which signals
// to draw.
#pragma once

#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
#include "testbench/report/checks.h"
#include "testbench/report/bench_report.h"

namespace velmo::testbench {

// The report's record of one check and its verdict. `stop`: the time the
// run covered, which closes a window written open.
report::CheckMark checkMark(const BenchFile& bench, const CheckLine& line, const CheckVerdict& verdict, Picoseconds stop);

// The signals the report draws, as the VCD names them ("bench.q",
// "analogue.out"): those the checks read first, in bench order, then the
// bench's other nets, buses and nodes, at most `most` in all.
std::vector<std::string> reportSignals(const BenchFile& bench, const std::vector<std::string>& vcdNames, size_t most);

}  // namespace velmo::testbench
