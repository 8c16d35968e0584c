// Times as the bench writes them in its output, its messages and its
// reports.
#pragma once

#include <string>

#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

// A time as velmo run writes it: the largest unit that keeps the number at
// 1 or more, 10 significant digits (0s, 1.5us, 20ns, 3ps).
std::string formatTime(Picoseconds ps);

}  // namespace velmo::testbench
