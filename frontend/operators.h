// The fixed tables of the expression parser: operator and function codes,
// and the names that may be called with parentheses.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo {

// The `op` code of a spelling: with `unary`, 19 for "-", 20 for "!" and 21
// for anything else; otherwise the normalised operator or upper-case function
// spelling, 0 when it has none.
int32_t opCode(std::string_view spelling, bool unary = false);

// A function a script may call by name with parentheses: ABS ... LIMIT (V
// and I have rules of their own).
bool isBuiltinFunction(std::string_view name);

}  // namespace velmo
