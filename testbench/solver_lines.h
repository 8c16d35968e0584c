// The bench lines that set up the analogue solver rather than add to the
// circuit, each read in a file of its own:
//
//   .model NAME TYPE(PARAMETER=VALUE ...)   a diode (D) or switch (SW) model
//   .ic V(node)=value ...                   the transient's initial node voltages
//   .options NAME=VALUE ...                 RELTOL ABSTOL VNTOL GMIN ITL1 ITL4 METHOD
//
// (UIC, which starts the transient from the .ic values, is a word of .tran.)
#pragma once

#include "testbench/bench_file.h"
#include "testbench/bench_parser.h"

namespace velmo::testbench {

bool readModel(BenchLine& line, BenchFile& bench);
bool readInitialConditions(BenchLine& line, BenchFile& bench);
bool readOptions(BenchLine& line, BenchFile& bench);

}  // namespace velmo::testbench
