// The bus slaves of one part, which follow its pins beside the script.
#pragma once

#include "buses/i2c_slave.h"
#include "buses/spi_slave.h"
#include "buses/uart.h"

namespace velmo {

struct BusSlaves {
    I2cSlave i2c;
    SpiSlave spi;
    UartState uart;   // saved with an analogue commit: SEND moves its queue end
};

}  // namespace velmo
