// The UART: frames of one start bit (low), BITS data bits least significant
// first, an optional parity bit and STOP stop bits (high). SEND's framing
// is uart_transmit.cpp; here are the boot and the receiver.
//
// The receiver starts at a falling edge of the receive pin and samples the
// line with callbacks in the middle of each data bit and of the first stop
// bit. All samples of one character carry the same
// id, made from a counter that moves on with every character, so a stray
// sample callback from elsewhere in the id space is recognised and dropped.
#include "buses/uart.h"

#include <cmath>

#include "buses/bus_events.h"
#include "buses/bus_variables.h"
#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "program/numeric.h"

namespace velmo {

namespace {

int32_t sampleId(const UartState& s) {
    return CallbackIds::make(CallbackIds::UartSampleTag, s.callbackCounter);
}

}  // namespace

void uartBoot(Runtime& rt, UartState& s) {
    Value baud;
    // A zero or infinite bit time would put a whole frame into one instant,
    // so only a finite positive rate is taken.
    if (rt.program.uart.baud && evaluate(rt, *rt.program.uart.baud, baud) && baud.number > 0 && std::isfinite(baud.number)) {
        s.bitTime = 1.0 / baud.number;
    }
    queuePinDrive(rt, rt.program.uart.txPin, DriveCode::StrongHigh, Timing{});
    s.transmitterFree = rt.effects->scriptTime() + 2 * s.bitTime;
}

void uartDetectStart(Runtime& rt, UartState& s) {
    int before = 0;
    const int level = rt.host->readPin(rt.program.uart.rxPin, before);
    if (s.receiving || before == 0 || level != 0) return;
    s.receiving = true;
    s.receiveBitCount = 0;
    s.receiveData = 0;
    s.callbackCounter = wrapIncrement(s.callbackCounter);
    // Half a bit past the start bit's middle is the middle of data bit 0.
    rt.host->setCallback(1.5 * s.bitTime, sampleId(s));
}

bool uartSample(Runtime& rt, UartState& s, int32_t id, DeliverEvent deliver) {
    if (!s.receiving || id != sampleId(s)) return true;
    int before = 0;
    const int32_t level = rt.host->readPin(rt.program.uart.rxPin, before) != 0 ? 1 : 0;
    if (s.receiveBitCount < rt.program.uart.bits) {
        s.receiveData |= level << s.receiveBitCount;
        ++s.receiveBitCount;
        // The parity bit is stepped over, not checked.
        const bool skipParity = s.receiveBitCount == rt.program.uart.bits && rt.program.uart.parity != 0;
        rt.host->setCallback((skipParity ? 2 : 1) * s.bitTime, id);
        return true;
    }
    s.receiving = false;
    if (level == 0) return true;   // framing error: the character is lost
    setBusVariable(rt, rt.program.uartDataVar, s.receiveData);
    return deliver(rt, EventIds::UartRx);
}

}  // namespace velmo
