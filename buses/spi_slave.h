// The SPI slave engine.
#pragma once

#include <cstdint>

#include "buses/bus_events.h"
#include "interpreter/runtime.h"

namespace velmo {

// The SPI slave of a part with an SPI block: the transfer in progress. The
// part keeps it beside its script's run state.
struct SpiSlave {
    bool selected = false;
    int32_t receiveCount = 0;
    int64_t receiveShift = 0;
    int64_t transmitWord = 0;
    int32_t transmitCount = 0;
};

// At boot: floats the data output.
void spiBoot(Runtime& rt);
// On every input change: follows select and clock and delivers the bus events.
bool spiStep(Runtime& rt, SpiSlave& slave, DeliverEvent deliver);

}  // namespace velmo
