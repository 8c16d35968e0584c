// The I2C slave engine.
#pragma once

#include "buses/bus_events.h"
#include "program/runtime.h"

namespace velmo {

// At boot: takes the own address and releases SDA.
void i2cBoot(Runtime& rt);
// On every input change: follows SDA and SCL and delivers the bus events.
bool i2cStep(Runtime& rt, DeliverEvent deliver);

}  // namespace velmo
