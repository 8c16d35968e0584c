// An input change: I2C first, then SPI, each delivering its own bus events,
// then the UART's start-bit watch, then EI_INPUT.
#include "scheduler/input_change.h"

#include "buses/bus_slaves.h"
#include "buses/uart.h"
#include "scheduler/run_cycle.h"

namespace velmo {

bool handleInputChange(Runtime& rt, BusSlaves& buses) {
    if (rt.program.i2c.declared && !i2cStep(rt, buses.i2c, deliverEvent)) return false;
    if (rt.program.spi.declared && !spiStep(rt, buses.spi, deliverEvent)) return false;
    if (rt.program.uart.declared) uartDetectStart(rt);
    if (!deliverEvent(rt, EventIds::Input)) return false;
    // Drives the serial engines queued outside a run.
    if (!rt.program.hasNodes && !rt.pendingDrives.empty()) flushDrives(rt);
    return true;
}

}  // namespace velmo
