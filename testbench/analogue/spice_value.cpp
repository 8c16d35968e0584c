/*
 * Turns text such as "10uF" into a double in one left-to-right pass with a single index. The scan
 * first finds where the decimal number ends, std::from_chars converts exactly that span, and a
 * scale factor and unit letters are then taken from what follows. The text must be used up to its
 * last character. The overload with a string error wraps the one that reports a fault and words
 * that fault through spiceValueMessage.
 */
#include "testbench/analogue/spice_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace velmo::analogue {

namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Only `text` is folded to lower case, so `word` must be given in lower case.
bool startsWithNoCase(const std::string& text, size_t at, const char* word) {
    for (size_t k = 0; word[k] != 0; ++k)
        if (at + k >= text.size() || std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
    return true;
}

}  // namespace

size_t afterExponent(std::string_view text, size_t at) {
    if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) return at;
    size_t e = at + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    // Without a digit the e is not an exponent and stays for the caller: "5eV" reads as 5 with the
    // unit eV.
    if (e >= text.size() || !std::isdigit(static_cast<unsigned char>(text[e]))) return at;
    while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
    return e;
}

bool parseSpiceValue(const std::string& text, double& value, SpiceValueFault& fault) {
    // [sign] digits [. digits] [e [sign] digits]
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t digitsFrom = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
    // A point alone is refused, while "5." and ".5" both pass.
    const bool hasDigits = at > digitsFrom && !(at == digitsFrom + 1 && text[digitsFrom] == '.');
    if (!hasDigits) {
        fault = SpiceValueFault::NotANumber;
        return false;
    }
    at = afterExponent(text, at);
    double mantissa = 0;
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, text.data() + at, mantissa);
    if (ec == std::errc::result_out_of_range || end != text.data() + at) {
        fault = SpiceValueFault::TooLarge;
        return false;
    }
    double scale = 1;
    // Tested before the single letters, or the m of "1meg" would match milli and "eg" would pass
    // as units.
    if (startsWithNoCase(text, at, "meg")) {
        scale = 1e6;
        at += 3;
    } else if (startsWithNoCase(text, at, "mil")) {
        scale = 25.4e-6;
        at += 3;
    } else if (at < text.size()) {
        switch (std::tolower(static_cast<unsigned char>(text[at]))) {
        case 't': scale = 1e12; break;
        case 'g': scale = 1e9; break;
        case 'k': scale = 1e3; break;
        case 'm':
            if (text[at] == 'M') {
                fault = SpiceValueFault::CapitalM;
                return false;
            }
            scale = 1e-3;
            break;
        case 'u': scale = 1e-6; break;
        case 'n': scale = 1e-9; break;
        case 'p': scale = 1e-12; break;
        case 'f': scale = 1e-15; break;
        default: break;
        }
        // An unmatched letter leaves the scale at 1 and is kept as a unit, as in "5V"; in "10uF"
        // the u is consumed here, so F is a unit and not femto.
        if (scale != 1) ++at;
    }
    while (at < text.size() && isLetter(text[at])) ++at;   // units
    if (at != text.size()) {
        fault = SpiceValueFault::NotANumber;
        return false;
    }
    // Written only on success, so a failed parse leaves the caller's value as it was.
    value = mantissa * scale;
    return true;
}

std::string spiceValueMessage(const std::string& text, SpiceValueFault fault) {
    switch (fault) {
    case SpiceValueFault::NotANumber: return "'" + text + "' is not a number";
    case SpiceValueFault::TooLarge: return "'" + text + "' is not a number a double can hold";
    case SpiceValueFault::CapitalM: return "'" + text + "': a capital M is milli in SPICE but mega in scripts; write m or MEG";
    }
    return "'" + text + "' is not a number";
}

bool parseSpiceValue(const std::string& text, double& value, std::string& error) {
    SpiceValueFault fault = SpiceValueFault::NotANumber;
    if (parseSpiceValue(text, value, fault)) return true;
    error = spiceValueMessage(text, fault);
    return false;
}

}  // namespace velmo::analogue
