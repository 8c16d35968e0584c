// Numbers and text as the library reads and writes them, for the hosts
// around it: the model reads ROUT and ACMAG as a part's properties, the
// bench reads a part's numeric properties before the run as the part's boot
// will, and shows numbers and log text as the part's own PRINT does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// A number literal as a script writes it, at `text` inside a NUL-terminated
// string: 0x / 0b prefixes, decimal with fraction and exponent, an
// engineering multiplier (T G MEG M K k m u n p f) and an optional seconds
// unit `s`. Returns the number of characters read and writes the value, or
// returns 0 and leaves `value` alone.
size_t readScriptNumber(const char* text, double& value);

// The numeric part properties the library reads, each by its own rule.
enum class PropertyNumber {
    Variable,   // NPROP, IPROP, TPROP at boot: blanks around and a sign allowed
    Rout,       // ROUT: the whole text one unsigned number
    Acmag,      // ACMAG: the whole text one number of either sign
    Control,    // a bench's .control setting: as ACMAG, one number of either sign
};
// The property's text as one number by its rule; false, with `value` left
// alone, for anything else (only blanks, a lone sign, trailing junk).
bool readPropertyNumber(const std::string& text, PropertyNumber kind, double& value);

// A number as a script prints it: 10 significant digits ("%.10g").
std::string scriptNumberText(double x);

// `text` as a log line may carry it: control characters as \xNN escapes,
// since the simulator's log cuts a message at a NUL and breaks it at a line
// feed; every other byte unchanged.
std::string logSafeText(std::string_view text);

// `x` truncated toward zero, NaN as 0, saturating at the ends of int64_t:
// how the library turns seconds into whole picoseconds.
int64_t saturatedInt64(double x);

}  // namespace velmo
