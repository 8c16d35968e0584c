// How the serial engines hand the bus events they see to the script. The
// part above them delivers each one (by its resume rule), so a bus engine
// never calls upwards itself.
#pragma once

#include <cstdint>

#include "interpreter/runtime.h"

namespace velmo {

// Delivers event `id` to the script; false when that run failed.
using DeliverEvent = bool (*)(Runtime& rt, int32_t id);

}  // namespace velmo
