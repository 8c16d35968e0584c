// Delivering events to the program.
#pragma once

#include <cstdint>

#include "program/runtime.h"

namespace velmo {

// Delivers event `id` by the resume rule: an idle program runs from the
// top, a waiting or sleeping one resumes when its filter admits the event.
// False when the run failed (rt.errorText holds the error).
bool deliverEvent(Runtime& rt, int32_t id);

}  // namespace velmo
