// velmo run --plot FILE.svg: the report's waveform picture as one SVG file,
// for docs and issue reports. The same rows, colours and marks as the
// report's view of the whole run (page.js), drawn once, here, from the
// run's first track.
#pragma once

#include <ostream>

#include "testbench/report/bench_report.h"

namespace velmo::testbench::report {

// Draws `bench`'s waveforms `width` pixels wide (the names' column
// included), with its checks and log lines marked.
void writeSvgPlot(std::ostream& out, const BenchReport& bench, int width);

}  // namespace velmo::testbench::report
