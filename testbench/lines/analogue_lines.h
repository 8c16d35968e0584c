// The bench file's analogue lines, read into BenchFile:
//
//   Rname / Cname / … / Sname / Dname ...       SPICE element cards
//   .op                                         the operating point
//   .ac DEC|OCT|LIN POINTS FSTART FSTOP         an AC sweep
//   .print [TRAN|AC|OP] SIGNAL...               the columns of --csv
//   .dac NET NODE [LOW=V] [HIGH=V] [ROUT=R]     a net's level drives a node
//   .adc NODE NET [THRESHOLD=V | LOW=V HIGH=V]  a node's voltage drives a net
//
// SIGNAL is V(node), V(node1,node2) or I(source), as .print and the
// analogue checks (testbench/lines/checks/) write it.
#pragma once

#include <string>

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

// An element card, for the element kinds (lines/element_lines.cpp).
bool readAnalogueElement(BenchLine& line, BenchFile& bench);

// True when the next word starts a SIGNAL (a bare V or I).
bool atAnalogueSignal(const BenchLine& line);
// SIGNAL: V node [node], I source.
bool readAnalogueSignal(BenchLine& line, AnalogueSignal& signal);

}  // namespace velmo::testbench
