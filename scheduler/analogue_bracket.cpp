// Checkpoint save/restore through the cell journal, commit, and the due
// timer scan of an analogue evaluation.
#include "scheduler/analogue_bracket.h"

#include <cmath>

#include "scheduler/part_state.h"
#include "scheduler/run_cycle.h"

namespace velmo {

void saveState(const PartState& part, Checkpoint& into) {
    into.script = part.rt.script;
    into.timers = part.timers;
    into.ramps = part.ramps;
    into.uart = part.buses.uart;
}

void loadState(PartState& part, const Checkpoint& from) {
    part.rt.script = from.script;
    part.timers = from.timers;
    part.ramps = from.ramps;
    part.buses.uart = from.uart;
}

void restoreCommitted(PartState& part) {
    AnalogueState& analogue = part.analogue();
    analogue.journal.undo(part.rt.cells);
    analogue.journal.restart();
    loadState(part, analogue.committed);
    part.runDrives().clear();
    part.messages.clear();
}

void commitEvaluation(PartState& part) {
    part.flushDrives();
    for (const std::string& line : part.messages) part.rt.host->logMessage(line);
    part.messages.clear();
    saveState(part, part.analogue().committed);
    part.analogue().journal.restart();
}

namespace {

// A timer at T is due at t when t reaches T but for rounding: the solver's
// timepoints land on a requested break only to within its own arithmetic,
// a relative 1e-10 (far above a double's 1e-16, far below any script's
// timing) plus one picosecond, the simulator's time resolution, for times
// near 0.
double dueLimit(double t) { return t + std::fabs(t) * 1e-10 + 1e-12; }

bool deliverDueTimers(PartState& part, std::multimap<double, int32_t>& due, double limit) {
    ScriptTimers& timers = part.timers;
    while (!due.empty()) {
        auto node = due.extract(due.begin());
        const double time = node.key();
        const int32_t id = node.mapped();
        const auto period = timers.periodOf.find(id);
        if (period != timers.periodOf.end() && period->second > 0) {
            // EVERY: the timer stays armed, and the repetition counts from
            // the due time, not from t.
            timers.armedTimers.insert(id);
            const double next = time + period->second;
            node.key() = next;
            if (!part.trialMode) part.rt.host->requestBreak(next);
            // A repetition that has fallen due as well is caught up now;
            // one whose period is too small to move the time waits.
            if (next > time && next <= limit) due.insert(std::move(node));
            else timers.analogTimers.insert(std::move(node));
        } else {
            timers.armedTimers.erase(id);
        }
        if (!deliverEvent(part, id)) {
            timers.analogTimers.merge(due);
            return false;
        }
    }
    return true;
}

}  // namespace

bool evaluateTimepoint(PartState& part, double t) {
    ScriptTimers& timers = part.timers;
    // The due timers are moved out of the queue before the first delivery,
    // so a timer that the deliveries queue for this same instant (CALLBACK
    // AFTER 0 in a handler) is delivered at the next timepoint instead of
    // keeping this evaluation from ever ending. Moving map nodes allocates
    // nothing.
    const double limit = dueLimit(t);
    std::multimap<double, int32_t> due;
    while (!timers.analogTimers.empty() && timers.analogTimers.begin()->first <= limit)
        due.insert(timers.analogTimers.extract(timers.analogTimers.begin()));
    part.rt.journal = &part.analogue().journal;
    const bool ok = due.empty() ? deliverEvent(part, EventIds::Timepoint)
                                : deliverDueTimers(part, due, limit);
    part.rt.journal = nullptr;
    return ok;
}

}  // namespace velmo
