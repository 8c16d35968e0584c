// Creating entries of the variable table.
#pragma once

#include <string>

#include "program/program.h"

namespace velmo {

// Appends a variable with default fields and makes `name` refer to it
// (replacing any earlier meaning of the name); returns its index.
int32_t createVariable(Program& program, const std::string& name, VarClass cls);

}  // namespace velmo
