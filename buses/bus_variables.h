// The predefined variables through which the serial engines and the script
// exchange bus data (I2CREG, SPIIN, UARTDATA, ...). The engines write cell 0
// as a plain number, without the class rules of an assignment.
#pragma once

#include <cstdint>

#include "interpreter/runtime.h"

namespace velmo {

inline void setBusVariable(Runtime& rt, int32_t var, double x) {
    if (var >= 0) rt.writeNumber(var, 0, x);
}

inline double busVariable(const Runtime& rt, int32_t var) {
    return var >= 0 ? rt.cells[rt.program.cellOf(var)].number : 0;
}

}  // namespace velmo
