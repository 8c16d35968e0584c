// STUB: replaced by the serial engines work.
#include "buses/i2c_slave.h"

namespace velmo {
void i2cBoot(Runtime&) {}
bool i2cStep(Runtime&) { return true; }
}  // namespace velmo
