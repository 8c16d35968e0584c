// Callbacks: delayed pin drives, SLEEP wake-ups, UART bit samples and
// script timers share one 32-bit id space; the top byte tells them apart.
#include "scheduler/callbacks.h"

#include "buses/uart.h"
#include "scheduler/run_cycle.h"

namespace velmo {

namespace {

void driveDelayed(Runtime& rt, int32_t id) {
    PinDrive drive{};
    if (!rt.delayedDrives.take(id, drive)) return;
    rt.host->drivePin(drive.pin, static_cast<int>(drive.code));
    rt.lastDrive[drive.pin] = static_cast<int8_t>(drive.code);
}

bool wakeFromSleep(Runtime& rt, int32_t id) {
    // Only the wake-up of the SLEEP in progress counts; an outdated one
    // (the sleep ended early, or a later SLEEP began) is dropped.
    if (rt.runState != RunState::Sleeping || id != CallbackIds::make(CallbackIds::SleepTag, rt.sleepSerial))
        return true;
    return runEvent(rt, rt.sleepFilter);
}

bool sampleUart(Runtime& rt, int32_t id) {
    if (!rt.program.uart.declared) return true;
    if (!uartSample(rt, id, deliverEvent)) return false;
    if (!rt.program.hasNodes && !rt.pendingDrives.empty()) flushDrives(rt);
    return true;
}

bool fireTimer(Runtime& rt, int32_t id) {
    // Analogue timers come due in the timepoint scan, not as callbacks.
    if (rt.program.hasNodes) return true;
    if (rt.timerCallbacks > 0) --rt.timerCallbacks;
    const auto period = rt.script.periodOf.find(id);
    if (period != rt.script.periodOf.end() && period->second > 0) {
        // EVERY: the timer stays armed; the period is measured from this
        // callback, the instant the timer was due, so it does not drift.
        rt.script.armedTimers.insert(id);
        ++rt.timerCallbacks;
        rt.host->setCallback(period->second, id);
    } else {
        rt.script.armedTimers.erase(id);
    }
    return deliverEvent(rt, id);
}

}  // namespace

bool handleCallback(Runtime& rt, int32_t id) {
    switch (CallbackIds::tagOf(id)) {
    case CallbackIds::DelayedDriveTag:
        driveDelayed(rt, id);
        return true;
    case CallbackIds::SleepTag:
        return wakeFromSleep(rt, id);
    case CallbackIds::UartSampleTag:
        return sampleUart(rt, id);
    default:
        return fireTimer(rt, id);
    }
}

}  // namespace velmo
