// A callback from the simulator, dispatched by its id space.
#pragma once

#include <cstdint>

namespace velmo {

struct PartState;

// The work of one callback (inside the bracket in analogue mode).
bool handleCallback(PartState& part, int32_t id);

}  // namespace velmo
