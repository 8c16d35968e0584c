// The one scanner for numeric text: script literals and numeric part
// properties (ROUT, ACMAG, property variables) read numbers the same way.
#pragma once

#include <cstddef>
#include <string>

namespace velmo {

// Scans a number literal at `text` (inside a NUL-terminated string): 0x / 0b
// prefixes, decimal with fraction and exponent, and an engineering multiplier
// (T G MEG M K k m u n p f) with an optional seconds unit `s`. Signs are not
// part of a literal. Returns the number of characters of the literal and
// writes its value, or returns 0 and leaves `value` alone when there is none.
size_t parseNumber(const char* text, double& value);

// How a numeric part property is written around its number.
struct PropertyNumberRule {
    bool blanksAround;   // spaces and tabs at both ends are allowed
    bool signAllowed;    // one leading + or -
};
// Property variables (NPROP, IPROP, TPROP) at boot: "-2.2k" with blanks
// around it is minus 2.2 thousand.
inline constexpr PropertyNumberRule kPropertyVariable{true, true};
// ROUT: the whole text is one number, greater than 0 where it is used.
inline constexpr PropertyNumberRule kRoutProperty{false, false};
// ACMAG: the whole text is one number, of either sign.
inline constexpr PropertyNumberRule kAcmagProperty{false, true};

// The property text as one number by `rule`: nothing but the number (and
// what the rule allows) may be there. False, with `value` left alone, for
// anything else, such as only blanks, a lone sign or trailing junk.
bool parsePropertyNumber(const std::string& text, PropertyNumberRule rule, double& value);

}  // namespace velmo
