// A callback from the simulator, dispatched by its id space.
#pragma once

#include <cstdint>

#include "program/runtime.h"

namespace velmo {

// The work of one callback (inside the bracket in analogue mode).
bool handleCallback(Runtime& rt, int32_t id);

}  // namespace velmo
