// The SPI slave engine.
#pragma once

#include "buses/bus_events.h"
#include "program/runtime.h"

namespace velmo {

// At boot: floats the data output.
void spiBoot(Runtime& rt);
// On every input change: follows select and clock and delivers the bus events.
bool spiStep(Runtime& rt, DeliverEvent deliver);

}  // namespace velmo
