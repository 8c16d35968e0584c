// The bench file's analogue lines, read into BenchFile:
//
//   Rname / Cname / … / Sname / Dname ...       SPICE element cards
//   .op                                         the operating point
//   .ac DEC|OCT|LIN POINTS FSTART FSTOP         an AC sweep
//   .print [TRAN|AC|OP] SIGNAL...               the columns of --csv
//   .dac NET NODE [LOW=V] [HIGH=V] [ROUT=R]     a net's level drives a node
//   .adc NODE NET [THRESHOLD=V | LOW=V HIGH=V]  a node's voltage drives a net
//   .check AT T SIGNAL VALUE [TOL=A] [RELTOL=R]
//   .check MIN|MAX SIGNAL VALUE [FROM T1] [TO T2]
//   .check CROSS SIGNAL VALUE [RISING|FALLING] AT T [TOL=T]
//
// SIGNAL is V(node), V(node1,node2) or I(source). The analogue checks
// hand over here after their first word.
#pragma once

#include <string>

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

// An element card, for the element kinds (lines/element_lines.cpp).
bool readAnalogueElement(BenchLine& line, BenchFile& bench);

// True when the next word starts a SIGNAL (a bare V or I).
bool atAnalogueSignal(const BenchLine& line);
// The rest of an analogue check: `kind` is "at" (its time already in
// check.at), "min", "max" or "cross".
bool readAnalogueCheck(BenchLine& line, const std::string& kind, CheckLine& check, BenchFile& bench);

}  // namespace velmo::testbench
