// An input change: I2C first, then SPI, each delivering its own bus events,
// then the UART's start-bit watch, then EI_INPUT.
#include "scheduler/input_change.h"

#include "buses/bus_slaves.h"
#include "buses/uart.h"
#include "scheduler/part_state.h"
#include "scheduler/run_cycle.h"

namespace velmo {

bool handleInputChange(PartState& part) {
    Runtime& rt = part.rt;
    if (rt.program.i2c.declared && !i2cStep(rt, part.buses.i2c, deliverBusEvent)) return false;
    if (rt.program.spi.declared && !spiStep(rt, part.buses.spi, deliverBusEvent)) return false;
    if (rt.program.uart.declared) uartDetectStart(rt, part.buses.uart);
    if (!deliverEvent(part, EventIds::Input)) return false;
    // Drives the serial engines queued outside a run.
    if (!rt.program.hasNodes && !part.runDrives().empty()) part.flushDrives();
    return true;
}

}  // namespace velmo
