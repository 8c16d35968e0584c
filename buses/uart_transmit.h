// The UART transmitter: SEND's framing of a character into timed drives of
// the transmit pin.
#pragma once

#include <cstdint>
#include <vector>

#include "buses/uart.h"
#include "program/bus_setup.h"
#include "velmo/host.h"

namespace velmo {

// One level change of the transmit line, `delay` seconds from now.
struct LineDrive {
    DriveCode code;
    double delay;
};

// The level changes that send character `c` at `now`, after the frames
// still on their way, into `drives`; the queue end moves past its frame.
void uartQueueFrame(const UartSetup& setup, UartState& uart, double now, int32_t c, std::vector<LineDrive>& drives);
// The characters queued at `now` that the line has not yet carried (a frame
// under way counts in part).
double uartQueuedCharacters(const UartSetup& setup, const UartState& uart, double now);

}  // namespace velmo
