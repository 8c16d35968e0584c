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

// Program::quick holds each statement's quick statements from where
// Program::quickEntry says, their jumps naming statements: counts them,
// ends them with the Leave and makes the jumps the loop's.
void finishQuickStatements(Program& program);

}  // namespace velmo
