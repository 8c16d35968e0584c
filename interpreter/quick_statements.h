// Builds Program::quick, the statement loop's own form of the statements.
#pragma once

#include <vector>

#include "program/program.h"

namespace velmo {

// One statement's quick statements.
using QuickCode = std::vector<QuickStatement>;

// Once, when the program is compiled, after its numeric code is made.
void prepareQuickStatements(Program& program);

// Program::quick and Program::quickEntry from the quick statements of each
// statement, `forms[k]` those of statement k, whose jumps name statements.
void layOutQuickStatements(Program& program, std::vector<QuickCode> forms);

}  // namespace velmo
