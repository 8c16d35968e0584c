// The effects of a part's script: where its drives, lines, timers and UART
// characters go, and what time and voltages it sees, in digital mode, in
// an analogue evaluation and in a trial.
#include "scheduler/part_state.h"

#include <algorithm>

#include "buses/uart_transmit.h"
#include "interpreter/run_limits.h"
#include "program/events.h"
#include "program/numeric.h"
#include "scheduler/run_cycle.h"

namespace velmo {

PartState::PartState(std::shared_ptr<const Program> program)
    : drives(program->pinNames.size()), rt(program), ramps(program->ramps) {
    rt.effects = this;
}

bool PartState::driveAtRoom(int32_t pin, DriveCode code, double delay) {
    runDrives_.push_back({pin, code, delay});
    const size_t size = runDrives_.size();
    // A delayed drive is one more pending callback: the list is looked at
    // when it could pass the limit.
    bool ok = true;
    if (size >= drives.compactAt || (delay > 0 && size + pendingCallbacks() >= kMaxPendingCallbacks)) {
        const size_t waiting = drives.compact(runDrives_);
        ok = waiting + pendingCallbacks() <= kMaxPendingCallbacks;
    }
    if (driveRoom_ > 0) openDriveRoom();
    return ok;
}

void PartState::logLine(std::string&& line) {
    // An analogue evaluation's lines wait for its commit.
    if (rt.program.hasNodes)
        messages.push_back(std::move(line));
    else
        rt.host->logMessage(line);
}

bool PartState::schedule(int32_t id, double delay, double period, bool timer) {
    if (period > 0)
        timers.periodOf[id] = period;
    else
        timers.periodOf.erase(id);
    if (pendingCallbacks() >= kMaxPendingCallbacks) return false;
    if (timer) timers.armedTimers.insert(id);
    if (rt.program.hasNodes) {
        const double now = scriptTime();
        timers.analogTimers.insert({now + delay, id});
        if (!trialMode) rt.host->requestBreak(now + delay);
    } else {
        ++timerCallbacks;
        rt.host->setCallback(delay, id);
    }
    if (driveRoom_ > 0) openDriveRoom();
    return true;
}

void PartState::wakeAfter(double delay) {
    // Only this SLEEP's serial number matches the wake-up.
    sleepSerial = wrapIncrement(sleepSerial);
    rt.host->setCallback(delay, CallbackIds::make(CallbackIds::SleepTag, sleepSerial));
}

void PartState::sendCharacter(int32_t c) {
    std::vector<LineDrive> frame;
    uartQueueFrame(rt.program.uart, buses.uart, scriptTime(), c, frame);
    for (const LineDrive& d : frame) runDrives_.push_back({rt.program.uart.txPin, d.code, d.delay});
}

double PartState::queuedCharacters() { return uartQueuedCharacters(rt.program.uart, buses.uart, scriptTime()); }

double PartState::nodeVoltage(int32_t node) {
    // The trial estimate, the live solver iterate or the last accepted
    // timepoint, whichever the evaluation uses.
    if (trialMode) return rt.host->nodeVoltageAt(node, timeOverride);
    const std::vector<int32_t>& live = rt.program.liveNodes;
    if (liveInputs && std::find(live.begin(), live.end(), node) != live.end()) return rt.host->nodeVoltageLive(node);
    return rt.host->nodeVoltage(node);
}

void PartState::setOutput(int32_t output, double value, TimingMode mode, double t) {
    OutputRamp& ramp = ramps[output];
    if (mode != TimingMode::None && value == ramp.to) return;  // the running ramp already heads there
    const double now = scriptTime();
    const double end = mode == TimingMode::Relative ? now + t : mode == TimingMode::Absolute ? t : now;
    if (now < end) {
        ramp = {ramp.valueAt(now), value, now, end};
        if (!trialMode) rt.host->requestBreak(end);
    } else {
        ramp = {value, value, now, now};
    }
}

void PartState::flushDrives() {
    // Immediate entries are compacted in place to the front of the list,
    // one per pin in order of first write, holding the pin's last code; the
    // slot written is never ahead of the entry being read. drives.slot finds
    // a pin's entry at once, so a run that drives a wide PIN array costs one
    // step per drive.
    std::vector<int32_t>& slot = drives.slot;
    if (slot.size() != drives.lastDrive.size()) slot.assign(drives.lastDrive.size(), -1);
    size_t immediate = 0;
    for (const PendingDrive& entry : runDrives_) {
        if (entry.delay > 0) {
            const int32_t id = CallbackIds::make(CallbackIds::DelayedDriveTag, drives.delayedSerial);
            drives.delayedSerial = wrapIncrement(drives.delayedSerial);
            drives.delayed.put(id, {entry.pin, entry.code});
            rt.host->setCallback(entry.delay, id);
            continue;
        }
        drives.mergeImmediate(runDrives_.data(), immediate, entry);
    }
    for (size_t k = 0; k < immediate; ++k) {
        const PendingDrive& drive = runDrives_[k];
        slot[drive.pin] = -1;
        rt.host->drivePin(drive.pin, static_cast<int>(drive.code));
        drives.lastDrive[drive.pin] = static_cast<int8_t>(drive.code);
    }
    runDrives_.clear();
}

}  // namespace velmo
