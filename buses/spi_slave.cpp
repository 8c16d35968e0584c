// The SPI slave: an active-low select frames the transfer; within it every
// clock edge either samples the data input or shifts the next bit out.
//
// CPOL (mode >> 1) is the idle clock level and CPHA (mode AND 1) picks the
// sampling edge: the leading one (leaving idle) for CPHA 0, the trailing one
// for CPHA 1. With CPHA 0 the first bit must already be on the output when
// the first clock edge samples it, so it is driven at select.
#include "buses/spi_slave.h"

#include "buses/bus_events.h"
#include "buses/bus_variables.h"
#include "interpreter/assign.h"
#include "program/numeric.h"

namespace velmo {

namespace {

void driveOutput(Runtime& rt, DriveCode code) { queuePinDrive(rt, rt.program.spi.dataOutPin, code, Timing{}); }

// The word the script left in SPIOUT becomes the one shifted out next.
void loadTransmitWord(Runtime& rt, SpiSlave& s) {
    s.transmitWord = toInt64(busVariable(rt, rt.program.spiOutVar));
    s.transmitCount = 0;
}

// Once the word is out the output keeps its last level.
void driveNextBit(Runtime& rt, SpiSlave& s) {
    const int32_t bits = rt.program.spi.bits;
    if (s.transmitCount >= bits) return;
    const int32_t position = rt.program.spi.lsbFirst ? s.transmitCount : bits - 1 - s.transmitCount;
    driveOutput(rt, (s.transmitWord >> position) & 1 ? DriveCode::StrongHigh : DriveCode::StrongLow);
    ++s.transmitCount;
}

bool sampleBit(Runtime& rt, SpiSlave& s, int32_t bit, DeliverEvent deliver) {
    if (rt.program.spi.lsbFirst) {
        s.receiveShift |= static_cast<int64_t>(bit) << s.receiveCount;
    } else {
        s.receiveShift = s.receiveShift * 2 + bit;
    }
    if (++s.receiveCount < rt.program.spi.bits) return true;
    setBusVariable(rt, rt.program.spiInVar, static_cast<double>(s.receiveShift));
    if (!deliver(rt, EventIds::SpiData)) return false;
    setBusVariable(rt, rt.program.spiCountVar, busVariable(rt, rt.program.spiCountVar) + 1);
    s.receiveCount = 0;
    s.receiveShift = 0;
    loadTransmitWord(rt, s);
    return true;
}

}  // namespace

void spiBoot(Runtime& rt) { driveOutput(rt, DriveCode::Floating); }

bool spiStep(Runtime& rt, SpiSlave& s, DeliverEvent deliver) {
    int selectBefore = 0, clockBefore = 0, dataBefore = 0;
    // A pin without a valid level counts as high; only a real 0 is low.
    const bool selectHigh = rt.host->readPin(rt.program.spi.selectPin, selectBefore) != 0;
    const bool clockHigh = rt.host->readPin(rt.program.spi.clockPin, clockBefore) != 0;
    const bool dataHigh = rt.host->readPin(rt.program.spi.dataInPin, dataBefore) != 0;
    const bool selectWasHigh = selectBefore != 0;
    const bool clockWasHigh = clockBefore != 0;

    if (!selectWasHigh && selectHigh) {
        s.selected = false;
        driveOutput(rt, DriveCode::Floating);
        return deliver(rt, EventIds::SpiStop);
    }
    if (selectWasHigh && !selectHigh) {
        s.selected = true;
        s.receiveCount = 0;
        s.receiveShift = 0;
        setBusVariable(rt, rt.program.spiCountVar, 0);
        setBusVariable(rt, rt.program.spiOutVar, 0);
        if (!deliver(rt, EventIds::SpiStart)) return false;
        loadTransmitWord(rt, s);
        if ((rt.program.spi.mode & 1) == 0) driveNextBit(rt, s);
        return true;
    }
    if (!s.selected || clockHigh == clockWasHigh) return true;

    const bool cpol = (rt.program.spi.mode >> 1) != 0;
    const bool cpha = (rt.program.spi.mode & 1) != 0;
    const bool leavingIdle = clockWasHigh == cpol;
    if (cpha != leavingIdle) return sampleBit(rt, s, dataHigh ? 1 : 0, deliver);
    driveNextBit(rt, s);
    return true;
}

}  // namespace velmo
