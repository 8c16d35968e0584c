// Ename n+ n- nc+ nc- gain: v(n+) - v(n-) = gain (v(nc+) - v(nc-)).
#include "testbench/analogue/controlled_source.h"

namespace velmo::analogue {

const ElementKind voltageControlledVoltageKind = {"e", readVoltageControlled<ControlledSource<VoltageControl, Sets::Voltage>>,
    "Ename N+ N- NC+ NC- GAIN", "A voltage source of GAIN times the voltage from NC+ to NC-.", "DRRR"};

}  // namespace velmo::analogue
