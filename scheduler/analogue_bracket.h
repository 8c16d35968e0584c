// The analogue bracket: every evaluation of a script with NODE pins starts
// from the committed state, and only a commit makes its effects last.
#pragma once

#include "scheduler/checkpoint.h"

namespace velmo {

struct PartState;

// Copies the small part of the state (everything but the cells) between the
// part and a Checkpoint. Assignment into existing containers reuses their
// storage, so a steady load allocates nothing.
void saveState(const PartState& part, Checkpoint& into);
void loadState(PartState& part, const Checkpoint& from);

// Back to the last commit: cells, small state; drops uncommitted drives
// and PRINT lines.
void restoreCommitted(PartState& part);

// Makes the present evaluation last: its drives go to the host, its PRINT
// lines to the log, and its state becomes the committed one.
void commitEvaluation(PartState& part);

// The work of an evaluation at time t: the analogue timers due at t in time
// order, or the timepoint event -5 when none is due. Cell writes are
// journalled so that restoreCommitted can undo them.
bool evaluateTimepoint(PartState& part, double t);

}  // namespace velmo
