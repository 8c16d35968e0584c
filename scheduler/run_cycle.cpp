// The run step, the resume rule and the flush of a run's pin drives.
#include "scheduler/run_cycle.h"

#include "interpreter/interpreter.h"
#include "program/numeric.h"

namespace velmo {

bool runEvent(Runtime& rt, int32_t id) {
    if (rt.program.evtIdVar >= 0) rt.writeNumber(rt.program.evtIdVar, 0, id);
    rt.runState = RunState::Idle;
    rt.stepCount = 0;
    rt.workUnits = 0;
    rt.runError.reset();
    if (runProgram(rt) < 0) {
        rt.pendingDrives.clear();
        rt.runState = RunState::Idle;
        return false;
    }
    // Analogue drives wait for the commit of the timepoint.
    if (!rt.program.hasNodes) flushDrives(rt);
    return true;
}

bool deliverEvent(Runtime& rt, int32_t id) {
    switch (rt.runState) {
    case RunState::Waiting:
        if (rt.waitFilter != EventIds::Any && rt.waitFilter != id) return true;
        return runEvent(rt, id);
    case RunState::Sleeping: {
        const bool admitted = rt.sleepFilter == EventIds::Any ||
                              (rt.sleepFilter == EventIds::Input && id == EventIds::Input);
        if (!admitted) return true;
        // The wake-up callback still on its way must no longer match.
        rt.sleepSerial = wrapIncrement(rt.sleepSerial);
        return runEvent(rt, id);
    }
    case RunState::Idle: break;
    }
    rt.pc = 0;
    return runEvent(rt, id);
}

void flushDrives(Runtime& rt) {
    // Immediate entries are compacted in place to the front of the list,
    // one per pin in order of first write, holding the pin's last code; the
    // slot written is never ahead of the entry being read. driveSlot finds
    // a pin's entry at once, so a run that drives a wide PIN array costs
    // one step per drive.
    if (rt.driveSlot.size() != rt.program.pinNames.size()) rt.driveSlot.assign(rt.program.pinNames.size(), -1);
    size_t immediate = 0;
    for (const PendingDrive& entry : rt.pendingDrives) {
        if (entry.delay > 0) {
            const int32_t id = CallbackIds::make(CallbackIds::DelayedDriveTag, rt.delayedSerial);
            rt.delayedSerial = wrapIncrement(rt.delayedSerial);
            rt.delayedDrives.put(id, {entry.pin, entry.code});
            rt.host->setCallback(entry.delay, id);
            continue;
        }
        int32_t& slot = rt.driveSlot[entry.pin];
        if (slot < 0) {
            slot = static_cast<int32_t>(immediate);
            rt.pendingDrives[immediate++] = entry;
        } else {
            rt.pendingDrives[slot].code = entry.code;
        }
    }
    for (size_t k = 0; k < immediate; ++k) {
        const PendingDrive& drive = rt.pendingDrives[k];
        rt.driveSlot[drive.pin] = -1;
        rt.host->drivePin(drive.pin, static_cast<int>(drive.code));
        rt.lastDrive[drive.pin] = static_cast<int8_t>(drive.code);
    }
    rt.pendingDrives.clear();
}

}  // namespace velmo
