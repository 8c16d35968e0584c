// .probe NAME... and SPICE's .save NAME...: nets, buses and analogue nodes
// (V(NODE)) the report's waveforms and --plot show beside the ones the
// checks read, in the order written.
//
//   .probe q[3:0] co            .save v(out) q
#pragma once

#include "testbench/bench_parser.h"

namespace velmo::testbench {

// .probe / .save: into bench.probes, as the VCD names them ("bench.q",
// "analogue.out").
bool readProbe(BenchLine& line, BenchFile& bench);

}  // namespace velmo::testbench
