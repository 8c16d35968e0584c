// Checkpoint save/restore through the cell journal, commit, and the due
// timer scan of an analogue evaluation.
#include "scheduler/analogue_bracket.h"

#include <cmath>

#include "scheduler/run_cycle.h"

namespace velmo {

namespace {

// The one list of the fields that a Checkpoint holds, for both directions:
// Runtime and Checkpoint name them alike.
template <typename From, typename Into>
void copySmallState(const From& from, Into& into) {
    into.dataPointer = from.dataPointer;
    into.randomSeed = from.randomSeed;
    into.periodOf = from.periodOf;
    into.armedTimers = from.armedTimers;
    into.analogTimers = from.analogTimers;
    into.ramps = from.ramps;
    into.printLine = from.printLine;
    into.uartState = from.uartState;
}

}  // namespace

void saveState(const Runtime& rt, Checkpoint& into) { copySmallState(rt, into); }

void loadState(Runtime& rt, const Checkpoint& from) { copySmallState(from, rt); }

void undoCells(Runtime& rt, const std::vector<CellWrite>& journal) {
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry)
        rt.variables[entry->var].cells[entry->cell] = entry->old;
}

void restoreCommitted(Runtime& rt) {
    undoCells(rt, rt.journal);
    rt.startJournal();
    loadState(rt, rt.committed);
    rt.pendingDrives.clear();
    rt.messageQueue.clear();
}

void commitEvaluation(Runtime& rt) {
    flushDrives(rt);
    for (const std::string& line : rt.messageQueue) rt.host->logMessage(line);
    rt.messageQueue.clear();
    saveState(rt, rt.committed);
    rt.startJournal();
}

namespace {

// A timer at T is due at t when t reaches T but for rounding.
double dueLimit(double t) { return t + std::fabs(t) * 1e-10 + 1e-12; }

bool deliverDueTimers(Runtime& rt, std::multimap<double, int32_t>& due, double limit) {
    while (!due.empty()) {
        auto node = due.extract(due.begin());
        const double time = node.key();
        const int32_t id = node.mapped();
        const auto period = rt.periodOf.find(id);
        if (period != rt.periodOf.end() && period->second > 0) {
            // EVERY: the timer stays armed, and the repetition counts from
            // the due time, not from t.
            rt.armedTimers.insert(id);
            const double next = time + period->second;
            node.key() = next;
            if (!rt.trialMode) rt.host->requestBreak(next);
            // A repetition that has fallen due as well is caught up now;
            // one whose period is too small to move the time waits.
            if (next > time && next <= limit) due.insert(std::move(node));
            else rt.analogTimers.insert(std::move(node));
        } else {
            rt.armedTimers.erase(id);
        }
        if (!deliverEvent(rt, id)) {
            rt.analogTimers.merge(due);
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
    while (!rt.analogTimers.empty() && rt.analogTimers.begin()->first <= limit)
        due.insert(rt.analogTimers.extract(rt.analogTimers.begin()));
    rt.journaling = true;
    const bool ok = due.empty() ? deliverEvent(rt, EventIds::Timepoint)
                                : deliverDueTimers(rt, due, limit);
    rt.journaling = false;
    return ok;
}

}  // namespace velmo
