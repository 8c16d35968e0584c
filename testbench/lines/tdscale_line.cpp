/*
 * Reads .tdscale into the bench's time-dilation value, with nothing to place in the circuit.
 */
#include <cmath>

#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readTdScale(BenchLine& line, BenchFile& bench) {
    double v = 0;
    if (!line.number(v, "the time-dilation value")) return false;
    // Written as !(v > 0), the test refuses NaN along with 0 and negatives.
    if (!(v > 0) || !std::isfinite(v)) return line.fail(".tdscale wants a positive number");
    bench.tdScale = v;
    return line.endOfLine();
}

}  // namespace

const LineKind tdScaleLine = {".tdscale", ".tdscale VALUE", "The time-dilation value the parts read; default 1.",
    readTdScale};

}  // namespace velmo::testbench
