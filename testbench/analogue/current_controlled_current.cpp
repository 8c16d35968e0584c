// Fname n+ n- Vname gain: gain i(Vname) flows from n+ through the element
// to n-.
#include "testbench/analogue/controlled_source.h"

namespace velmo::analogue {

const ElementKind currentControlledCurrentKind = {"f", readCurrentControlled<ControlledSource<CurrentControl, Sets::Current>>,
    "Fname N+ N- VNAME GAIN", "A current of GAIN times the current of the voltage source VNAME.", "DR"};

}  // namespace velmo::analogue
