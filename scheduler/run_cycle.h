// The run cycle: how simulator calls become runs of the program.
//
//   boot (digital: Engine::boot; analogue: the first Engine::runAt)
//     bootTime + RANDOM seed; property values and defaults in declaration
//     order; i2cBoot, spiBoot, uartBoot; pc = 0; runEvent(EI_BOOT)
//
//   runEvent(e)        EVTID = e; Idle; runProgram from pc
//                      ok  -> digital: flush the drives at once
//                      err -> drop the run's drives, Idle, report "line N: ..."
//
//   deliverEvent(e)    the resume rule, for every event but the boot:
//                      Idle      -> pc = 0, runEvent(e)
//                      Waiting   -> runEvent(e) if the WAIT's filter is 0 or e
//                      Sleeping  -> runEvent(e) if the SLEEP's event is 0, or
//                                   EI_INPUT and e is EI_INPUT (the pending
//                                   wake-up is cancelled); else dropped
//
//   input change       i2cStep, spiStep (may deliver bus events),
//                      uartDetectStart, deliverEvent(EI_INPUT), flush
//   callback           by id space: delayed drive | SLEEP wake-up |
//                      UART sample | script timer (EVERY re-arms first)
//
//   flush drives       delayed entries -> delayedDrives + setCallback;
//                      immediate ones  -> one drivePin per pin, last code,
//                                         pins in order of first write
//
//   analogue bracket (scripts with NODE pins; every call but the boot):
//     restore   undo the cell journal, copy back the small Checkpoint,
//               drop uncommitted drives and PRINT lines
//     work      journaling on: the input change, the callback, or at a
//               timepoint t the due analogue timers (else the event -5)
//     commit    (accept, input change, callback; not a load)
//               flush the drives, log the queued PRINT lines, save the small
//               Checkpoint, forget the journal
//
//   trial run (step control): put the present state aside (journal, redo
//     values, small state, drives, lines), evaluate at x from the committed
//     state with its own journal, read the ramps, then undo the trial and
//     put the present state back exactly as it was. No requestBreak, no
//     drive and no log line escapes a trial.
#pragma once

#include <cstdint>

namespace velmo {

struct PartState;
struct Runtime;

// Delivers event `id` by the resume rule: an idle program runs from the
// top, a waiting or sleeping one resumes when its filter admits the event.
// False when the run failed (the Runtime's runError holds the error).
bool deliverEvent(PartState& part, int32_t id);
// deliverEvent for the bus slaves, which know the run state only.
bool deliverBusEvent(Runtime& rt, int32_t id);

// One run of the program from its pc with EVTID = `id`. In digital mode
// the run's drives are handed to the host at once.
bool runEvent(PartState& part, int32_t id);

}  // namespace velmo
