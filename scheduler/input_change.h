// An input change of the part: the serial engines, then EI_INPUT.
#pragma once

namespace velmo {

struct PartState;

// The work of one input change (inside the bracket in analogue mode).
bool handleInputChange(PartState& part);

}  // namespace velmo
