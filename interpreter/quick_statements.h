// Builds Runtime::quick, the statement loop's own form of the statements.
#pragma once

#include "program/runtime.h"

namespace velmo {

// Once, after the numeric code is made and before the first run.
void prepareQuickStatements(Runtime& rt);

}  // namespace velmo
