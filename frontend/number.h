// The one scanner for numeric text: script literals and numeric part
// properties (ROUT, ACMAG, property variables) read numbers the same way.
#pragma once

#include <cstddef>

namespace velmo {

// Scans a number literal at `text` (inside a NUL-terminated string): 0x / 0b
// prefixes, decimal with fraction and exponent, and an engineering multiplier
// (T G MEG M K k m u n p f) with an optional seconds unit `s`. Signs are not
// part of a literal. Returns the number of characters of the literal and
// writes its value, or returns 0 and leaves `value` alone when there is none.
size_t parseNumber(const char* text, double& value);

}  // namespace velmo
