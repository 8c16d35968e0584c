// STUB: replaced by the serial engines work.
#include "buses/uart.h"

namespace velmo {
void uartBoot(Runtime&) {}
void uartSendByte(Runtime&, int32_t) {}
void uartDetectStart(Runtime&) {}
bool uartSample(Runtime&, int32_t) { return true; }
}  // namespace velmo
