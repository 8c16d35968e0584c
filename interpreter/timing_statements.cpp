#include <algorithm>
#include <string>

#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/run_limits.h"
#include "interpreter/statements.h"
#include "program/numeric.h"

namespace velmo {


// target = value [AFTER t1 [, t2] | AT t]: the times are evaluated before
// the value.
bool runAssign(Runtime& rt, const Instr& s, const Instruction& q) {
    Timing timing;
    if (s.timing != TimingMode::None) {
        timing.mode = s.timing;
        if (!numberArgument(rt, q, 1, *s.expr2, timing.t1)) return false;
        timing.t2 = timing.t1;
        if (s.expr3 && !numberArgument(rt, q, 2, *s.expr3, timing.t2)) return false;
    }
    if ((q.computed & 1) != 0) return assignNumber(rt, *s.target, numberAt(rt.cells.data(), q.left), timing, s.line);
    return assign(rt, *s.target, s.expr1.get(), nullptr, timing, s.line);
}

// The simulator's time resolution, one picosecond.
constexpr double kShortestPeriod = 1e-12;

// CALLBACK / TIMER [id] AFTER|AT t [EVERY p]. A TIMER whose id is still
// armed does nothing, so ON TIMER re-arms only after its timer fired.
bool runSchedule(Runtime& rt, const Instr& s, const Instruction& q) {
    int32_t id = EventIds::Callback;
    if (s.hasConstId) {
        id = s.constId;
    } else if (s.expr1) {
        double x = 0;
        if (!numberArgument(rt, q, 0, *s.expr1, x)) return false;
        const int64_t n = toInt64(x);
        if (n < 1 || n > CallbackIds::MaxTimerId)
            return reportError(rt, s.line, "callback id must be between 1 and " + std::to_string(CallbackIds::MaxTimerId));
        id = static_cast<int32_t>(n);
    }
    if (s.kind == Instr::Timer && rt.effects->timerArmed(id)) return true;
    double delay = 0;
    if (!numberArgument(rt, q, 1, *s.expr2, delay)) return false;
    if (s.timing == TimingMode::Absolute) {
        delay -= rt.effects->scriptTime();
    } else if (s.kind == Instr::Timer) {
        // A TIMER re-arms whenever its handler runs: AFTER 0 would repeat
        // it at one instant for ever, as EVERY 0 would, and a delay below
        // the simulator's picosecond would too.
        if (!(delay > 0)) return reportError(rt, s.line, "TIMER AFTER delay must be positive");
        delay = std::max(delay, kShortestPeriod);
    }
    if (!(delay > 0)) delay = 0;
    double period = 0;
    if (s.expr3) {
        if (!numberArgument(rt, q, 2, *s.expr3, period)) return false;
        // NaN is refused too: it would repeat the timer at no defined time.
        if (!(period > 0)) return reportError(rt, s.line, "EVERY period must be positive");
        // A period below the simulator's picosecond would repeat the timer
        // at the same instant for ever and freeze the simulation there.
        period = std::max(period, kShortestPeriod);
    }
    if (!rt.effects->schedule(id, delay, period, s.kind == Instr::Timer))
        return reportError(rt, s.line, "too many callbacks pending (" + std::to_string(kMaxPendingCallbacks) +
                                           " timer events and delayed pin drives)");
    return true;
}

// WAIT [event]: stop here until the event (any event without a filter).
bool runWait(Runtime& rt, const Instr& s, const Instruction& q) {
    rt.waitFilter = 0;
    if (s.expr1) {
        double filter = 0;
        if (!numberArgument(rt, q, 0, *s.expr1, filter)) return false;
        rt.waitFilter = toInt32(filter);
    }
    rt.runState = RunState::Waiting;
    return true;
}

// SLEEP [event] FOR t | UNTIL t: stop here and ask for a wake-up callback
// whose id only this SLEEP's serial number matches.
bool runSleep(Runtime& rt, const Instr& s, const Instruction& q) {
    rt.sleepFilter = EventIds::Callback;
    if (s.expr1) {
        double filter = 0;
        if (!numberArgument(rt, q, 0, *s.expr1, filter)) return false;
        rt.sleepFilter = toInt32(filter);
    }
    double delay = 0;
    if (!numberArgument(rt, q, 1, *s.expr2, delay)) return false;
    if (s.timing == TimingMode::Absolute) delay -= rt.effects->scriptTime();
    rt.runState = RunState::Sleeping;
    rt.effects->wakeAfter(delay > 0 ? delay : 0);
    return true;
}

}  // namespace velmo
