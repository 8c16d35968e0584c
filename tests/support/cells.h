// A variable's cell in a part's run state, by the variable's name.
#pragma once

#include <string>

#include "interpreter/runtime.h"

namespace velmo::testing {

inline const Value& cellNamed(const Runtime& rt, const std::string& name, int32_t cell = 0) {
    return rt.cells.at(static_cast<size_t>(rt.program.variables.at(rt.program.names.at(name)).firstCell + cell));
}

}  // namespace velmo::testing
