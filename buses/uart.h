// The UART transmitter and receiver.
#pragma once

#include <cstdint>

#include "buses/bus_events.h"
#include "interpreter/runtime.h"

namespace velmo {

// Where the UART of a part stands. The part keeps it with the state an
// analogue commit saves: SEND in an evaluation moves the transmitter's
// queue end.
struct UartState {
    double bitTime = 1.0 / 9600;    // seconds per bit, 1 / BAUD
    double transmitterFree = 0;     // time at which the last queued frame ends
    bool receiving = false;
    int32_t receiveBitCount = 0;
    int32_t receiveData = 0;
    int32_t callbackCounter = 0;    // forms the sampling callback id (wraps)
};

// At boot: takes the bit time from BAUD and sets the transmit line idle.
void uartBoot(Runtime& rt, UartState& uart);
// On every input change: starts receiving at a falling edge of the receive pin.
void uartDetectStart(Runtime& rt, UartState& uart);
// A callback in the UART sample id space: samples the receive pin and, after
// the stop bit, delivers EI_UARTRX. False when that run failed.
bool uartSample(Runtime& rt, UartState& uart, int32_t id, DeliverEvent deliver);

}  // namespace velmo
