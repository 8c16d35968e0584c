// Builds Program::quick, the statement loop's own form of the statements.
#pragma once

#include "program/program.h"

namespace velmo {

// Once, when the program is compiled, after its numeric code is made.
void prepareQuickStatements(Program& program);

}  // namespace velmo
