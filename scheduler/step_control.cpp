// Analogue step control: where the solver must place timepoints (ramp ends,
// analogue timers), how long a step may be (TIMESTEP), and, by trial
// evaluations, where a digital output of the script switches and how short
// a step must be for the outputs' ramps to be followed closely.
#include "scheduler/step_control.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scheduler/analogue_bracket.h"
#include "scheduler/part_state.h"
#include "velmo/engine.h"

namespace velmo {

namespace {

// A crossing is located to a millionth of the step: finer than any
// waveform detail a step of that length can show.
constexpr double kCrossingRelativeTolerance = 1e-6;
// ... but never finer than a nanosecond, which no digital input resolves
// usefully and which keeps a long step's search short.
constexpr double kCrossingAbsoluteTolerance = 1e-9;
// 60 halvings shrink any step below both tolerances (2^-60 is about
// 1e-18), so the search always ends, at 61 trial evaluations at most.
constexpr int kMaxHalvings = 60;
// A step may grow at most fourfold over the last one this control set:
// enough to recover quickly after a ramp, not so much that the next step
// jumps over the detail that made the last one short.
constexpr double kMaxGrowth = 4;
// Outputs may leave the straight line between the step's ends by 0.1 % of
// their size plus 1 mV (or 1 mA, 1 mOhm): the relative part for large
// values, the absolute one so that an output near 0 is not chased for ever.
constexpr double kRelativeRampError = 0.001;
constexpr double kAbsoluteRampError = 0.001;
// A step is never cut below a thousandth of the proposed one, nor below a
// picosecond, the simulator's time resolution.
constexpr double kSmallestStepFraction = 0.001;
constexpr double kSmallestStep = 1e-12;
// Each accuracy reduction costs two trial evaluations: four keep a
// timestep call to eight trials, and since one reduction may already cut a
// step to the floor, more would seldom help.
constexpr int kMaxReductions = 4;
// The midpoint error of a curve followed by straight lines shrinks with the
// square of the step, hence the square root of the error; 0.9 leaves a
// margin so that the shorter step passes, and no reduction cuts deeper than
// the floor's fraction of the step.
constexpr double kReductionMargin = 0.9;
constexpr double kSmallestReduction = 0.001;
// Break times just after t belong to the next step: a ramp that ends at t
// itself (to within rounding) is not asked for again.
constexpr double kAfterNow = 1e-15;

// The present evaluation's state, put aside so that a trial can start from
// the committed state, and put back afterwards.
struct PresentState {
    int32_t pc;
    RunState runState;
    int32_t stepCount;
    std::unique_ptr<Diagnostic> runError;
};

PresentState setAside(PartState& part, StepTrials& trials) {
    Runtime& rt = part.rt;
    CellJournal& journal = part.analogue().journal;
    saveState(part, trials.trialScratch);
    trials.asideJournal.swap(journal.writes);
    for (const CellWrite& write : trials.asideJournal)
        trials.asideCells.push_back({write.cell, rt.cells[write.cell]});
    CellJournal::undo(trials.asideJournal, rt.cells);
    journal.restart();
    trials.asideDrives.swap(part.runDrives());
    trials.asideMessages.swap(part.messages);
    PresentState present{rt.pc, rt.runState, rt.stepCount, {}};
    present.runError.swap(rt.runError);
    return present;
}

void putBack(PartState& part, StepTrials& trials, PresentState& present) {
    Runtime& rt = part.rt;
    CellJournal& journal = part.analogue().journal;
    journal.undo(rt.cells);
    journal.restart();
    for (CellWrite& cell : trials.asideCells)
        rt.cells[cell.cell] = std::move(cell.old);
    trials.asideCells.clear();
    // The present journal comes back under the new journal number: a cell
    // written again would enter it twice, which undoes correctly.
    journal.writes.swap(trials.asideJournal);
    loadState(part, trials.trialScratch);
    part.runDrives().clear();
    part.runDrives().swap(trials.asideDrives);
    part.messages.clear();
    part.messages.swap(trials.asideMessages);
    rt.pc = present.pc;
    rt.runState = present.runState;
    rt.stepCount = present.stepCount;
    rt.runError.swap(present.runError);
}

bool drivesChange(const PartState& part) {
    for (const PendingDrive& drive : part.runDrives()) {
        if (drive.delay > 0) continue;
        if (part.drives.lastDrive[drive.pin] != static_cast<int8_t>(drive.code)) return true;
    }
    return false;
}

// Bisects [a, a + b] for the first instant at which a pin would switch; b
// when no pin switches by a + b.
double findCrossing(PartState& part, StepTrials& trials, double a, double b) {
    bool changed = false;
    if (!trialRun(part, trials, a + b, &changed) || !changed) return b;
    double lo = 0, hi = b;
    const double tolerance = std::max(b * kCrossingRelativeTolerance, kCrossingAbsoluteTolerance);
    for (int halving = 0; halving < kMaxHalvings && hi - lo > tolerance; ++halving) {
        const double mid = (lo + hi) * 0.5;
        if (!trialRun(part, trials, a + mid, &changed)) break;
        (changed ? hi : lo) = mid;
    }
    return hi;
}

// Deviation of the outputs at mid-step from the straight line between the
// start and the end of the step, in units of the allowed error.
double rampError(const std::vector<double>& start, const std::vector<double>& mid,
                 const std::vector<double>& end) {
    double worst = 0;
    for (size_t k = 0; k < start.size(); ++k) {
        const double scale = std::max(std::fabs(start[k]), std::fabs(end[k])) * kRelativeRampError + kAbsoluteRampError;
        const double error = std::fabs(mid[k] - (start[k] + end[k]) * 0.5) / scale;
        // NaN outputs count as inaccurate.
        if (!(error <= worst)) worst = std::isnan(error) ? INFINITY : error;
    }
    return worst;
}

}  // namespace

bool trialRun(PartState& part, StepTrials& trials, double x, bool* changed) {
    if (!part.analogStarted) return false;
    PresentState present = setAside(part, trials);
    part.trialMode = true;
    part.timeOverride = x;
    loadState(part, part.analogue().committed);
    const bool ok = evaluateTimepoint(part, x);
    trials.trialValues.resize(part.ramps.size());
    for (size_t k = 0; k < part.ramps.size(); ++k) trials.trialValues[k] = part.ramps[k].valueAt(x);
    if (changed) *changed = drivesChange(part);
    part.trialMode = false;
    part.timeOverride = -1;
    putBack(part, trials, present);
    return ok;
}

double Engine::nextBreakTime(double time) const {
    const PartState& part = *part_;
    const double after = time + kAfterNow;
    double rampEnd = 0;
    for (const OutputRamp& ramp : part.ramps)
        if (ramp.t1 > ramp.t0 && ramp.t1 > after && (rampEnd == 0 || ramp.t1 < rampEnd)) rampEnd = ramp.t1;
    const auto timer = part.timers.analogTimers.upper_bound(after);
    if (timer == part.timers.analogTimers.end()) return rampEnd;
    return rampEnd != 0 ? std::min(timer->first, rampEnd) : timer->first;
}

double Engine::maxStep() const {
    const Runtime& rt = part_->rt;
    if (rt.program.timestepVar < 0) return 0;
    const double limit = rt.cells[rt.program.cellOf(rt.program.timestepVar)].number;
    return limit > 0 ? limit : 0;
}

double Engine::limitStep(Host& host, double time, double step) {
    PartState& part = *part_;
    part.rt.host = &host;
    if (!part.analogStarted || !(step > 0)) return step;
    StepTrials& trials = part.trials();
    if (!part.rt.program.pinNames.empty()) step = findCrossing(part, trials, time, step);
    if (part.ramps.empty()) return step;

    bool capped = false;
    if (trials.stepMemory > 0 && step > kMaxGrowth * trials.stepMemory) {
        step = kMaxGrowth * trials.stepMemory;
        capped = true;
    }
    std::vector<double> start(part.ramps.size());
    for (size_t k = 0; k < start.size(); ++k) {
        const bool committed = k < part.analogue().committed.ramps.size();
        start[k] = (committed ? part.analogue().committed.ramps[k] : part.ramps[k]).valueAt(time);
    }
    std::vector<double> mid;
    bool reduced = false;
    const double floor = std::max(kSmallestStep, step * kSmallestStepFraction);
    for (int reduction = 0; reduction < kMaxReductions && step > floor; ++reduction) {
        if (!trialRun(part, trials, time + step * 0.5, nullptr)) return step;
        mid = trials.trialValues;
        if (!trialRun(part, trials, time + step, nullptr)) return step;
        const double error = rampError(start, mid, trials.trialValues);
        if (error <= 1) break;
        const double factor =
            std::min(std::max(kReductionMargin / std::sqrt(error), kSmallestReduction), kReductionMargin);
        step = std::max(floor, step * factor);
        reduced = true;
    }
    if (reduced || capped) trials.stepMemory = step;
    return step;
}

}  // namespace velmo
