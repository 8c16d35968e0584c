// The UART transmitter and receiver.
#pragma once

#include <cstdint>

#include "buses/bus_events.h"
#include "program/runtime.h"

namespace velmo {

// At boot: takes the bit time from BAUD and sets the transmit line idle.
void uartBoot(Runtime& rt);
// On every input change: starts receiving at a falling edge of the receive pin.
void uartDetectStart(Runtime& rt);
// A callback in the UART sample id space: samples the receive pin and, after
// the stop bit, delivers EI_UARTRX. False when that run failed.
bool uartSample(Runtime& rt, int32_t id, DeliverEvent deliver);

}  // namespace velmo
