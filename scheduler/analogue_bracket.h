// The analogue bracket: every evaluation of a script with NODE pins starts
// from the committed state, and only a commit makes its effects last.
#pragma once

#include <vector>

#include "program/runtime.h"

namespace velmo {

// Copies the small part of the state (everything but the cells) between the
// Runtime and a Checkpoint. Assignment into existing containers reuses their
// storage, so a steady load allocates nothing.
void saveState(const Runtime& rt, Checkpoint& into);
void loadState(Runtime& rt, const Checkpoint& from);

// Puts back the old value of every cell in `journal`, newest first.
void undoCells(Runtime& rt, const std::vector<CellWrite>& journal);

// Back to the last commit: cells, small state; drops uncommitted drives
// and PRINT lines.
void restoreCommitted(Runtime& rt);

// Makes the present evaluation last: its drives go to the host, its PRINT
// lines to the log, and its state becomes the committed one.
void commitEvaluation(Runtime& rt);

// The work of an evaluation at time t: the analogue timers due at t in time
// order, or the timepoint event -5 when none is due. Cell writes are
// journalled so that restoreCommitted can undo them.
bool evaluateTimepoint(Runtime& rt, double t);

}  // namespace velmo
