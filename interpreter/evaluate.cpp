// STUB: replaced by the interpreter work.
#include "interpreter/evaluate.h"

namespace velmo {
bool evaluate(Runtime&, const Expr&, Value&) { return false; }
bool readVariable(Runtime&, const Expr&, Value&) { return false; }
bool cellIndex(Runtime&, const Variable&, const Expr&, int32_t&) { return false; }
}  // namespace velmo
