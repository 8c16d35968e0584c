// The I2C slave engine.
#pragma once

#include <cstdint>

#include "buses/bus_events.h"
#include "interpreter/runtime.h"

namespace velmo {

// The I2C slave of a part with an I2C block: where it stands in the bus
// protocol. The part keeps it beside its script's run state.
struct I2cSlave {
    enum class Phase : uint8_t {
        Idle,
        ReceivingAddress,
        AddressAcknowledged,
        ReceivingData,
        AcknowledgingData,
        Transmitting,
        AwaitingMasterAck,
        NotAddressed,  // a foreign address: ignore everything until START or STOP
        ReadEnded,     // the master declined the last byte: ignore the bus, but its
                       // STOP still ends our transfer for the script
    };
    Phase phase = Phase::Idle;
    int32_t ownAddress = 0;         // 7-bit address, set at boot
    int32_t bitCount = 0;           // bits shifted in (ReceivingAddress, ReceivingData)
    int32_t shift = 0;              // received bits, first bit most significant
    int32_t readFlag = 0;           // R/W bit of the address byte
    int32_t registerPointer = 0;    // index into REGISTERS, kept between transfers
    bool expectRegisterAddress = false;
    int32_t transmitByte = 0;
    int32_t transmitBit = 0;
    bool masterAcknowledged = false;
};

// At boot: takes the own address and releases SDA.
void i2cBoot(Runtime& rt, I2cSlave& slave);
// On every input change: follows SDA and SCL and delivers the bus events.
bool i2cStep(Runtime& rt, I2cSlave& slave, DeliverEvent deliver);

}  // namespace velmo
