// STUB: replaced by the run cycle work.
#include "scheduler/run_cycle.h"

namespace velmo {
bool deliverEvent(Runtime&, int32_t) { return false; }
}  // namespace velmo
