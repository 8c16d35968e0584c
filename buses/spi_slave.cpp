// STUB: replaced by the serial engines work.
#include "buses/spi_slave.h"

namespace velmo {
void spiBoot(Runtime&) {}
bool spiStep(Runtime&) { return true; }
}  // namespace velmo
