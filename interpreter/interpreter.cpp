// STUB: replaced by the interpreter work.
#include "interpreter/interpreter.h"

namespace velmo {
int runProgram(Runtime&) { return -1; }
bool reportError(Runtime& rt, int32_t line, const std::string& message) {
    if (rt.errorText.empty()) rt.errorText = "line " + std::to_string(line) + ": " + message;
    return false;
}
}  // namespace velmo
