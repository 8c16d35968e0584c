// The UART transmitter: SEND's framing of a character into timed drives of
// the transmit pin.
#pragma once

#include <cstdint>

#include "program/runtime.h"

namespace velmo {

// Queues character `c` as drives of the transmit pin delayed to each level
// change, after the frames still on their way.
void uartSendByte(Runtime& rt, int32_t c);
// The characters SEND has queued that the line has not yet carried (a
// frame under way counts in part).
double uartQueuedCharacters(const Runtime& rt);

}  // namespace velmo
