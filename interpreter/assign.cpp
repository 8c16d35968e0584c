// STUB: replaced by the interpreter work.
#include "interpreter/assign.h"

namespace velmo {
bool assign(Runtime&, const Expr&, const Expr*, const Value*, const Timing&, int32_t) { return false; }
bool storeElement(Runtime&, int32_t, int32_t, const Value&, const Timing&, int32_t) { return false; }
void queuePinDrive(Runtime&, int32_t, int32_t, const Timing&) {}
}  // namespace velmo
