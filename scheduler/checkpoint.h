// What an analogue evaluation starts from and a commit saves: the small
// state of the script and of its part, and the journal that undoes the
// cells an evaluation wrote.
#pragma once

#include <vector>

#include "buses/uart.h"
#include "interpreter/cell_journal.h"
#include "interpreter/runtime.h"
#include "program/variable.h"
#include "scheduler/script_timers.h"

namespace velmo {

// Everything but the cells, which the journal restores instead: copying
// them would make an evaluation cost as much as the state it never touches.
struct Checkpoint {
    ScriptState script;              // DATA pointer, RANDOM state, open PRINT line
    ScriptTimers timers;
    std::vector<OutputRamp> ramps;   // one per NODE output
    UartState uart;                  // SEND in an evaluation moves the transmitter's queue end
};

// What only a script with NODE pins keeps: the state at the last commit
// and the journal of the present evaluation.
struct AnalogueState {
    Checkpoint committed;
    CellJournal journal;
};

}  // namespace velmo
