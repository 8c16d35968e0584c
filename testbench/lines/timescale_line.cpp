#include "testbench/file/line_kinds.h"
#include "testbench/report/vcd_writer.h"

namespace velmo::testbench {

namespace {

// .timescale 1ns: a power of ten of picoseconds, up to 1 s.
bool readTimescale(BenchLine& line, BenchFile& bench) {
    Picoseconds t = 0;
    if (!line.time(t, "the VCD timescale")) return false;
    if (!VcdWriter::isTimescale(t)) return line.fail(".timescale wants 1, 10 or 100 of ps, ns, us, ms, or 1s");
    bench.timescale = t;
    return line.endOfLine();
}

}  // namespace

const LineKind timescaleLine = {".timescale", ".timescale T", "The VCD's timescale.", readTimescale};

}  // namespace velmo::testbench
