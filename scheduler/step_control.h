// Trial evaluations for the analogue step control.
#pragma once

#include <string>
#include <vector>

#include "interpreter/cell_journal.h"
#include "interpreter/script_effects.h"
#include "scheduler/checkpoint.h"

namespace velmo {

struct PartState;

// The step control's own state, which the scheduler keeps for a part with
// NODE pins beside its run state.
struct StepTrials {
    double stepMemory = 0;              // last step the control shortened or capped
    Checkpoint trialScratch;            // state saved around a trial evaluation
    std::vector<double> trialValues;    // output values after a trial
    // The present, uncommitted evaluation, put aside while a trial runs.
    std::vector<CellWrite> asideJournal;       // its journal
    std::vector<CellWrite> asideCells;         // present values of the cells it wrote
    std::vector<PendingDrive> asideDrives;     // its pin drives
    std::vector<std::string> asideMessages;    // its PRINT lines
};

// Evaluates the script at time x from the committed state, as an accept at
// x would, and leaves the present state exactly as it found it. The output
// values at x land in trials.trialValues; `changed`, when given, tells
// whether the evaluation would drive a pin to a code it does not hold now.
// False when analogue mode has not started or the evaluation failed.
bool trialRun(PartState& part, StepTrials& trials, double x, bool* changed);

}  // namespace velmo
