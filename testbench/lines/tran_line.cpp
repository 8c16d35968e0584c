#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

// .tran TSTOP  or  .tran TSTEP TSTOP [TSTART [TMAX]], either with UIC last
bool readTran(BenchLine& line, BenchFile& bench) {
    if (bench.tranLine != 0)
        return line.fail(".tran is already given on " + bench.lineWords(bench.tranLine));
    Picoseconds first = 0, second = 0;
    // The times end where the line does, or at a last word UIC.
    const auto timesDone = [&] { return line.atEnd() || (line.peek().is("uic") && line.peekAhead(1) == nullptr); };
    if (timesDone()) return line.fail("missing the stop time");
    const std::string firstText = line.take().text;
    if (timesDone()) {
        if (!line.timeText(firstText, first, "the stop time")) return false;
        bench.stop = first;
    } else {
        if (!line.timeText(firstText, first, "the time step (TSTEP)")) return false;
        const std::string stopText = timesDone() ? "" : line.peek().text;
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
        if (!timesDone() && !line.time(start, "the start time")) return false;
        if (start != 0) return line.fail(".tran's TSTART must be 0: the bench runs and shows the circuit from 0");
        if (!timesDone() && !line.time(bench.maxStep, "the largest analogue step (TMAX)")) return false;
        if (!timesDone()) return line.fail(".tran takes TSTOP, or TSTEP TSTOP [TSTART [TMAX]], and UIC last");
    }
    if (!line.atEnd()) {
        line.take();
        bench.useInitialConditions = true;
    }
    if (bench.stop == 0) return line.fail(".tran's stop time must be more than 0");
    bench.tranLine = line.lineNumber();
    return noteTime(bench, bench.stop) && noteTime(bench, bench.step);
}

}  // namespace

const LineKind tranLine = {".tran", ".tran TSTOP / .tran TSTEP TSTOP [0 [TMAX]] [UIC]",
                           "Runs the circuit from 0 up to and including TSTOP.", readTran};

}  // namespace velmo::testbench
