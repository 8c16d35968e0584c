// Numbers in analogue element cards, read as SPICE reads them so that a
// bench's circuit means the same to ngspice: a decimal number with an
// optional exponent, then a scale factor in any case (T G MEG K M MIL U N P
// F: M is milli, MEG mega, F femto), then any unit letters, which are
// ignored ("10uF", "1kohm", "5V"). A scale written as a capital M alone is
// refused: scripts read it as mega and SPICE as milli.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::analogue {

// Where an exponent (e or E, a sign, digits) that may start at `at` ends:
// `at` when there is none there.
size_t afterExponent(std::string_view text, size_t at);

// Why a text is no value.
enum class SpiceValueFault {
    NotANumber,   // no digits, or words after the number and its units
    TooLarge,     // beyond what a double holds
    CapitalM,     // a scale of a lone capital M, which a script would read as mega
};

bool parseSpiceValue(const std::string& text, double& value, SpiceValueFault& fault);
// The message for a fault of `text`.
std::string spiceValueMessage(const std::string& text, SpiceValueFault fault);
// Both at once, for a reader that only passes the message on.
bool parseSpiceValue(const std::string& text, double& value, std::string& error);

}  // namespace velmo::analogue
