// .global NODE...: ngspice's nodes shared with every subcircuit. A bench
// has no subcircuits, so every node and net is global already; the line is
// read (its names checked) so that a deck written for ngspice runs as it is.
#pragma once

#include "testbench/bench_parser.h"

namespace velmo::testbench {

bool readGlobal(BenchLine& line, BenchFile& bench);

}  // namespace velmo::testbench
