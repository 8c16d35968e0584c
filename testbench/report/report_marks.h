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

// The VCD signal that shows `vcdName` ("bench.q[0]"), or empty: itself, or
// for a bit of a bus the bus it belongs to, which the VCD holds as one
// vector.
std::string shownBy(const std::string& vcdName, const std::vector<std::string>& vcdNames);

// The signals the report draws, as the VCD names them ("bench.q",
// "analogue.out"): those the checks read first, in bench order, then the
// bench's other nets, buses and nodes, at most `most` in all.
std::vector<std::string> reportSignals(const BenchFile& bench, const std::vector<std::string>& vcdNames, size_t most);

}  // namespace velmo::testbench
