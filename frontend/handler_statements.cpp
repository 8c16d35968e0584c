// Handlers and the timing and I/O statements.
#include "frontend/compiler.h"

namespace velmo {}  // namespace velmo
