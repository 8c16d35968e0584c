#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

// .tran TSTOP  or  .tran TSTEP TSTOP
bool readTran(BenchLine& line, BenchFile& bench) {
    if (bench.tranLine != 0)
        return line.fail(".tran is already given on line " + std::to_string(bench.tranLine));
    Picoseconds first = 0, second = 0;
    if (line.atEnd()) return line.fail("missing the stop time");
    const std::string firstText = line.take().text;
    if (line.atEnd()) {
        if (!line.timeText(firstText, first, "the stop time")) return false;
        bench.stop = first;
    } else {
        if (!line.timeText(firstText, first, "the time step (TSTEP)")) return false;
        const std::string stopText = line.atEnd() ? "" : line.peek().text;
        if (!line.time(second, "the stop time")) return false;
        // A step longer than the run is TSTOP TSTEP swapped, which would run
        // for the step's time only.
        if (first > second)
            return line.fail(".tran's time step " + firstText + " is longer than its stop time " + stopText +
                             ": write .tran TSTEP TSTOP, e.g. .tran " + stopText + " " + firstText);
        bench.step = first;
        bench.stop = second;
        // SPICE's TSTART (only 0 here: the bench shows every instant) and TMAX.
        Picoseconds start = 0;
        if (!line.atEnd() && !line.time(start, "the start time")) return false;
        if (start != 0) return line.fail(".tran's TSTART must be 0: the bench runs and shows the circuit from 0");
        if (!line.atEnd() && !line.time(bench.maxStep, "the largest analogue step (TMAX)")) return false;
        if (!line.atEnd()) return line.fail(".tran takes TSTOP, or TSTEP TSTOP [TSTART [TMAX]]");
    }
    if (bench.stop == 0) return line.fail(".tran's stop time must be more than 0");
    bench.tranLine = line.lineNumber();
    return noteTime(bench, bench.stop) && noteTime(bench, bench.step);
}

}  // namespace

const LineKind tranLine = {".tran", ".tran TSTOP / .tran TSTEP TSTOP [0 [TMAX]]",
                           "Runs the circuit from 0 up to and including TSTOP.", readTran};

}  // namespace velmo::testbench
