// The interpreter loop: runs statement records from Runtime::pc.
#pragma once

#include <cstdint>
#include <string>

#include "program/runtime.h"

namespace velmo {

// Statements a single run may execute before it is stopped as endless.
inline constexpr int32_t kMaxStatementsPerRun = 2000000;

// Runs from rt.pc: 0 = ended (END or the end of the program), 1 = suspended
// in WAIT or SLEEP, -1 = run-time error (rt.runError holds it).
int runProgram(Runtime& rt);

// Records "line N: message" as the run's error unless one is recorded
// already; always returns false.
bool reportError(Runtime& rt, int32_t line, const std::string& message);

}  // namespace velmo
