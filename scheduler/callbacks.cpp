// Callbacks: delayed pin drives, SLEEP wake-ups, UART bit samples and
// script timers share one 32-bit id space; the top byte tells them apart.
#include "scheduler/callbacks.h"

#include "buses/uart.h"
#include "scheduler/part_state.h"
#include "scheduler/run_cycle.h"

namespace velmo {

namespace {

bool wakeFromSleep(PartState& part, int32_t id) {
    const Runtime& rt = part.rt;
    // Only the wake-up of the SLEEP in progress counts; an outdated one
    // (the sleep ended early, or a later SLEEP began) is dropped.
    if (rt.runState != RunState::Sleeping || id != CallbackIds::make(CallbackIds::SleepTag, part.sleepSerial))
        return true;
    return runEvent(part, rt.sleepFilter);
}

bool sampleUart(PartState& part, int32_t id) {
    Runtime& rt = part.rt;
    if (!rt.program.uart.declared) return true;
    if (!uartSample(rt, part.buses.uart, id, deliverBusEvent)) return false;
    if (!rt.program.hasNodes && !part.runDrives().empty()) part.flushDrives();
    return true;
}

bool fireTimer(PartState& part, int32_t id) {
    // Analogue timers come due in the timepoint scan, not as callbacks.
    if (part.rt.program.hasNodes) return true;
    if (part.timerCallbacks > 0) --part.timerCallbacks;
    ScriptTimers& timers = part.timers;
    const auto period = timers.periodOf.find(id);
    if (period != timers.periodOf.end() && period->second > 0) {
        // EVERY: the timer stays armed; the period is measured from this
        // callback, the instant the timer was due, so it does not drift.
        timers.armedTimers.insert(id);
        ++part.timerCallbacks;
        part.rt.host->setCallback(period->second, id);
    } else {
        timers.armedTimers.erase(id);
    }
    return deliverEvent(part, id);
}

}  // namespace

bool handleCallback(PartState& part, int32_t id) {
    switch (CallbackIds::tagOf(id)) {
    case CallbackIds::DelayedDriveTag:
        part.drives.driveDelayed(*part.rt.host, id);
        return true;
    case CallbackIds::SleepTag:
        return wakeFromSleep(part, id);
    case CallbackIds::UartSampleTag:
        return sampleUart(part, id);
    default:
        return fireTimer(part, id);
    }
}

}  // namespace velmo
