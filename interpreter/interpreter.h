// The statement loop: runs the program's instructions from Runtime::pc.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/runtime.h"

namespace velmo {

// Statements a single run may execute before it is stopped as endless.
inline constexpr int32_t kMaxStatementsPerRun = 2000000;

// Runs from rt.pc: 0 = ended (END or the end of the program), 1 = suspended
// in WAIT or SLEEP, -1 = run-time error (rt.runError holds it).
int runProgram(Runtime& rt);

// The outcome of a numeric evaluation, returned in registers.
struct NumberResult {
    double value;
    bool ok;   // false after a run error was reported; `value` is then meaningless
};

// Runs the instructions of `node`, a subtree the lowering gave them
// (Expr::segment), for the tree walk; evaluation stops at the first error.
NumberResult evaluateNumber(Runtime& rt, const Expr& node);

// Records "line N: message" as the run's error unless one is recorded
// already; always returns false.
bool reportError(Runtime& rt, int32_t line, const std::string& message);

}  // namespace velmo
