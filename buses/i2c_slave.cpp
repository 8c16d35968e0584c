// The I2C slave: a bit-level state machine on SDA and SCL.
//
// The master owns SCL; the part only ever pulls SDA low or lets it go, so
// the line is open drain. While SCL is high SDA must be steady, except for
// the two bus conditions: SDA falling is START (or a repeated START), SDA
// rising is STOP. Data is sampled at the rising SCL edge and changed after
// the falling one, which is why the part's own drives are all made at
// falling edges.
//
//   address byte  -> ack -> data bytes, each acked by the receiver -> STOP
//
// A written transfer's first byte sets the register pointer when the part
// has REGISTERS; a read transfer transmits from the pointer until the master
// does not acknowledge.
#include "buses/i2c_slave.h"

#include "buses/bus_events.h"
#include "buses/bus_variables.h"
#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "program/numeric.h"

namespace velmo {

namespace {

using Phase = I2cSlave::Phase;

constexpr DriveCode kPullLow = DriveCode::StrongLow;
constexpr DriveCode kRelease = DriveCode::WeakHigh;   // the pull-up decides the line

void driveSda(Runtime& rt, DriveCode code) { queuePinDrive(rt, rt.program.i2c.sdaPin, code, Timing{}); }

// Cells of the REGISTERS array, 0 without one.
int32_t registerCount(const Runtime& rt) {
    if (rt.program.i2c.registers < 0) return 0;
    return rt.program.variables[rt.program.i2c.registers].cellCount();
}

// Phases in which a STOP ends a transfer addressed to this part, so that the
// script hears of it. A read ends the normal way with the master's
// not-acknowledge, and its STOP must be reported as well.
bool inTransfer(Phase phase) {
    return (phase >= Phase::AddressAcknowledged && phase <= Phase::AwaitingMasterAck) ||
           phase == Phase::ReadEnded;
}

// Fetches the next byte to send: the register under the pointer (or 255),
// which the EI_I2CREAD handler may replace through I2CDATA.
bool prepareByte(Runtime& rt, I2cSlave& s, DeliverEvent deliver) {
    const int32_t n = registerCount(rt);
    setBusVariable(rt, rt.program.i2cRegVar, s.registerPointer);
    const double data = n > 0 ? rt.cells[rt.cellIndex(rt.program.i2c.registers, s.registerPointer % n)].number : 255;
    setBusVariable(rt, rt.program.i2cDataVar, data);
    if (!deliver(rt, EventIds::I2cRead)) return false;
    s.transmitByte = static_cast<int32_t>(toInt64(busVariable(rt, rt.program.i2cDataVar)) & 0xFF);
    s.transmitBit = 0;
    return true;
}

// Most significant bit first; a 1 is sent by letting the line go.
void driveNextBit(Runtime& rt, I2cSlave& s) {
    const int32_t bit = (s.transmitByte >> (7 - s.transmitBit)) & 1;
    driveSda(rt, bit ? kRelease : kPullLow);
    ++s.transmitBit;
}

void startReceivingByte(I2cSlave& s, Phase phase) {
    s.phase = phase;
    s.bitCount = 0;
    s.shift = 0;
}

// A complete data byte from the master: a register address or data.
bool takeWrittenByte(Runtime& rt, I2cSlave& s, DeliverEvent deliver) {
    const int32_t n = registerCount(rt);
    const int32_t b = s.shift & 0xFF;
    if (s.expectRegisterAddress) {
        s.registerPointer = n > 0 ? b % n : b;
        s.expectRegisterAddress = false;
    } else {
        setBusVariable(rt, rt.program.i2cRegVar, s.registerPointer);
        setBusVariable(rt, rt.program.i2cDataVar, b);
        if (n > 0) rt.writeNumber(rt.program.i2c.registers, s.registerPointer % n, b);
        if (!deliver(rt, EventIds::I2cWrite)) return false;
        if (n > 0) s.registerPointer = (s.registerPointer + 1) % n;
    }
    driveSda(rt, kPullLow);
    s.phase = Phase::AcknowledgingData;
    return true;
}

bool onClockFalling(Runtime& rt, I2cSlave& s, DeliverEvent deliver) {
    switch (s.phase) {
    case Phase::ReceivingAddress:
        if (s.bitCount < 8) return true;
        if (((s.shift >> 1) & 0x7F) != s.ownAddress) {
            s.phase = Phase::NotAddressed;
            return true;
        }
        s.readFlag = s.shift & 1;
        driveSda(rt, kPullLow);
        s.phase = Phase::AddressAcknowledged;
        setBusVariable(rt, rt.program.i2cRwVar, s.readFlag);
        setBusVariable(rt, rt.program.i2cRegVar, s.registerPointer);
        return deliver(rt, EventIds::I2cStart);
    case Phase::AddressAcknowledged:
        if (s.readFlag == 1) {
            if (!prepareByte(rt, s, deliver)) return false;
            driveNextBit(rt, s);
            s.phase = Phase::Transmitting;
            return true;
        }
        driveSda(rt, kRelease);
        startReceivingByte(s, Phase::ReceivingData);
        s.expectRegisterAddress = rt.program.i2c.registers >= 0;
        return true;
    case Phase::ReceivingData:
        return s.bitCount < 8 || takeWrittenByte(rt, s, deliver);
    case Phase::AcknowledgingData:
        driveSda(rt, kRelease);
        startReceivingByte(s, Phase::ReceivingData);
        return true;
    case Phase::Transmitting:
        if (s.transmitBit < 8) {
            driveNextBit(rt, s);
        } else {
            driveSda(rt, kRelease);
            s.phase = Phase::AwaitingMasterAck;
        }
        return true;
    case Phase::AwaitingMasterAck: {
        const int32_t n = registerCount(rt);
        if (n > 0) s.registerPointer = (s.registerPointer + 1) % n;
        if (!s.masterAcknowledged) {
            s.phase = Phase::ReadEnded;
            return true;
        }
        if (!prepareByte(rt, s, deliver)) return false;
        driveNextBit(rt, s);
        s.phase = Phase::Transmitting;
        return true;
    }
    case Phase::Idle:
    case Phase::NotAddressed:
    case Phase::ReadEnded: return true;
    }
    return true;
}

}  // namespace

void i2cBoot(Runtime& rt, I2cSlave& slave) {
    Value address;
    if (rt.program.i2c.address && evaluate(rt, *rt.program.i2c.address, address)) {
        slave.ownAddress = static_cast<int32_t>(toInt64(address.number) & 0x7F);
    }
    driveSda(rt, kRelease);
}

bool i2cStep(Runtime& rt, I2cSlave& s, DeliverEvent deliver) {
    int sclBefore = 0, sdaBefore = 0;
    const int scl = rt.host->readPin(rt.program.i2c.sclPin, sclBefore);
    const int sda = rt.host->readPin(rt.program.i2c.sdaPin, sdaBefore);
    // A pin without a valid level counts as high (the pull-up); only a
    // real 0 is low.
    const bool sclHigh = scl != 0, sclWasHigh = sclBefore != 0;
    const bool sdaHigh = sda != 0, sdaWasHigh = sdaBefore != 0;

    if (sclHigh && sclWasHigh) {
        if (sdaWasHigh && !sdaHigh) {
            startReceivingByte(s, Phase::ReceivingAddress);
        } else if (!sdaWasHigh && sdaHigh) {
            const bool ended = inTransfer(s.phase);
            s.phase = Phase::Idle;
            driveSda(rt, kRelease);
            if (ended) return deliver(rt, EventIds::I2cStop);
        }
        return true;
    }
    if (sclHigh && !sclWasHigh) {
        if (s.phase == Phase::ReceivingAddress || s.phase == Phase::ReceivingData) {
            // Only the last eight bits count; keeping no more avoids overflow
            // when a master clocks on without ever letting SCL fall.
            s.shift = ((s.shift << 1) | (sdaHigh ? 1 : 0)) & 0xFF;
            if (s.bitCount < 8) ++s.bitCount;
        } else if (s.phase == Phase::AwaitingMasterAck) {
            s.masterAcknowledged = !sdaHigh;
        }
        return true;
    }
    if (!sclHigh && sclWasHigh) return onClockFalling(rt, s, deliver);
    return true;
}

}  // namespace velmo
