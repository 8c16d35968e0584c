// Checkpoint save/restore through the cell journal, commit, and the due
// timer scan of an analogue evaluation.
#include "scheduler/analogue_bracket.h"

#include <cmath>

#include "scheduler/run_cycle.h"

namespace velmo {

void saveState(const Runtime& rt, Checkpoint& into) { into = rt.script; }

void loadState(Runtime& rt, const Checkpoint& from) { rt.script = from; }

void undoCells(Runtime& rt, const std::vector<CellWrite>& journal) {
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry) rt.cells[entry->cell] = entry->old;
}

void restoreCommitted(Runtime& rt) {
    undoCells(rt, rt.analogue().journal);
    rt.startJournal();
    loadState(rt, rt.analogue().committed);
    rt.pendingDrives.clear();
    rt.messageQueue.clear();
}

void commitEvaluation(Runtime& rt) {
    flushDrives(rt);
    for (const std::string& line : rt.messageQueue) rt.host->logMessage(line);
    rt.messageQueue.clear();
    saveState(rt, rt.analogue().committed);
    rt.startJournal();
}

namespace {

// A timer at T is due at t when t reaches T but for rounding: the solver's
// timepoints land on a requested break only to within its own arithmetic,
// a relative 1e-10 (far above a double's 1e-16, far below any script's
// timing) plus one picosecond, the simulator's time resolution, for times
// near 0.
double dueLimit(double t) { return t + std::fabs(t) * 1e-10 + 1e-12; }

bool deliverDueTimers(Runtime& rt, std::multimap<double, int32_t>& due, double limit) {
    while (!due.empty()) {
        auto node = due.extract(due.begin());
        const double time = node.key();
        const int32_t id = node.mapped();
        const auto period = rt.script.periodOf.find(id);
        if (period != rt.script.periodOf.end() && period->second > 0) {
            // EVERY: the timer stays armed, and the repetition counts from
            // the due time, not from t.
            rt.script.armedTimers.insert(id);
            const double next = time + period->second;
            node.key() = next;
            if (!rt.trialMode) rt.host->requestBreak(next);
            // A repetition that has fallen due as well is caught up now;
            // one whose period is too small to move the time waits.
            if (next > time && next <= limit) due.insert(std::move(node));
            else rt.script.analogTimers.insert(std::move(node));
        } else {
            rt.script.armedTimers.erase(id);
        }
        if (!deliverEvent(rt, id)) {
            rt.script.analogTimers.merge(due);
            return false;
        }
    }
    return true;
}

}  // namespace

bool evaluateTimepoint(Runtime& rt, double t) {
    // The due timers are moved out of the queue before the first delivery,
    // so a timer that the deliveries queue for this same instant (CALLBACK
    // AFTER 0 in a handler) is delivered at the next timepoint instead of
    // keeping this evaluation from ever ending. Moving map nodes allocates
    // nothing.
    const double limit = dueLimit(t);
    std::multimap<double, int32_t> due;
    while (!rt.script.analogTimers.empty() && rt.script.analogTimers.begin()->first <= limit)
        due.insert(rt.script.analogTimers.extract(rt.script.analogTimers.begin()));
    rt.journaling = true;
    const bool ok = due.empty() ? deliverEvent(rt, EventIds::Timepoint)
                                : deliverDueTimers(rt, due, limit);
    rt.journaling = false;
    return ok;
}

}  // namespace velmo
