// The run step, the resume rule and the flush of a run's pin drives.
#include "scheduler/run_cycle.h"

#include "interpreter/interpreter.h"
#include "program/numeric.h"
#include "scheduler/part_state.h"

namespace velmo {

bool runEvent(PartState& part, int32_t id) {
    Runtime& rt = part.rt;
    if (rt.program.evtIdVar >= 0) rt.writeNumber(rt.program.evtIdVar, 0, id);
    rt.runState = RunState::Idle;
    rt.stepCount = 0;
    rt.workUnits = 0;
    rt.runError.reset();
    part.openDriveRoom();
    const int outcome = runProgram(rt);
    part.closeDriveRoom();
    if (outcome < 0) {
        part.runDrives().clear();
        rt.runState = RunState::Idle;
        return false;
    }
    // Analogue drives wait for the commit of the timepoint.
    if (!rt.program.hasNodes) part.flushDrives();
    return true;
}

bool deliverEvent(PartState& part, int32_t id) {
    Runtime& rt = part.rt;
    switch (rt.runState) {
    case RunState::Waiting:
        if (rt.waitFilter != EventIds::Any && rt.waitFilter != id) return true;
        return runEvent(part, id);
    case RunState::Sleeping: {
        const bool admitted = rt.sleepFilter == EventIds::Any ||
                              (rt.sleepFilter == EventIds::Input && id == EventIds::Input);
        if (!admitted) return true;
        // The wake-up callback still on its way must no longer match.
        part.sleepSerial = wrapIncrement(part.sleepSerial);
        return runEvent(part, id);
    }
    case RunState::Idle: break;
    }
    rt.pc = 0;
    return runEvent(part, id);
}

bool deliverBusEvent(Runtime& rt, int32_t id) { return deliverEvent(PartState::of(rt), id); }

}  // namespace velmo
