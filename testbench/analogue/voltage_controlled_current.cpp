// Gname n+ n- nc+ nc- transconductance: gm (v(nc+) - v(nc-)) flows from
// n+ through the element to n-.
#include "testbench/analogue/controlled_source.h"

namespace velmo::analogue {

const ElementKind voltageControlledCurrentKind = {"g", readVoltageControlled<ControlledSource<VoltageControl, Sets::Current>>,
    "Gname N+ N- NC+ NC- GM", "A current of GM times the voltage from NC+ to NC-, from N+ through it to N-.", "DRRR"};

}  // namespace velmo::analogue
