// Hname n+ n- Vname transresistance: v(n+) - v(n-) = r i(Vname).
#include "testbench/analogue/controlled_source.h"

namespace velmo::analogue {

const ElementKind currentControlledVoltageKind = {"h", readCurrentControlled<ControlledSource<CurrentControl, Sets::Voltage>>,
    "Hname N+ N- VNAME R", "A voltage source of R times the current of the voltage source VNAME.", "DR"};

}  // namespace velmo::analogue
