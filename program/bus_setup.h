// Settings of the I2C, SPI and UART blocks a script declares. The state of
// the engines that serve them is the part's (buses/).
#pragma once

#include <cstdint>

#include "program/expr.h"

namespace velmo {

struct I2cSetup {
    bool declared = false;
    int32_t sdaPin = -1;
    int32_t sclPin = -1;
    ExprPtr address;          // evaluated at boot
    int32_t registers = -1;   // variable index of the REGISTERS array, -1 none
};

struct SpiSetup {
    bool declared = false;
    int32_t selectPin = -1;   // chip select, active low
    int32_t clockPin = -1;
    int32_t dataInPin = -1;   // into the part
    int32_t dataOutPin = -1;  // driven by the part
    int32_t mode = 0;         // 0..3
    int32_t bits = 8;         // 1..32
    bool lsbFirst = false;
};

struct UartSetup {
    bool declared = false;
    int32_t txPin = -1;       // driven by the part
    int32_t rxPin = -1;       // sampled by the part
    ExprPtr baud;             // evaluated at boot
    int32_t bits = 8;         // 5..9
    int32_t parity = 0;       // 0 none, 1 odd, 2 even
    int32_t stopBits = 1;     // 1 or 2
};

}  // namespace velmo
