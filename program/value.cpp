/*
 * Turns run-time values into text and compares them. Numbers become text through one routine that
 * fills a caller's buffer, so formatting and mixed comparisons agree.
 */
#include "program/value.h"

#include <charconv>

namespace velmo {

// std::to_chars rather than printf: it gives the "%.10g" text whatever
// locale the simulator process has set, and it does not allocate.
size_t formatNumberInto(double x, char* buffer) {
    // The longest text, such as -1.234567891e-308, has 17 characters, so the buffer suffices; no
    // NUL is written.
    const auto result = std::to_chars(buffer, buffer + kNumberTextMax, x, std::chars_format::general, 10);
    return static_cast<size_t>(result.ptr - buffer);
}

void appendNumber(std::string& out, double x) {
    char buffer[kNumberTextMax];
    out.append(buffer, formatNumberInto(x, buffer));
}

std::string formatNumber(double x) {
    std::string s;
    appendNumber(s, x);
    return s;
}

std::string valueText(const Value& v) { return v.isString ? v.text : formatNumber(v.number); }

std::string printableText(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, byte 0xE9 would be negative and index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool valuesEqual(const Value& a, const Value& b) {
    if (!a.isEdge && !b.isEdge) {
        if (!a.isString && !b.isString) return a.number == b.number;
        if (a.isString && b.isString) return a.text == b.text;
        // A number meets a string as text: 5 equals "5" but not "5.0".
        return valueText(a) == valueText(b);
    }
    if (a.isEdge && b.isEdge) return a.number == b.number && a.prevLevel == b.prevLevel;
    const Value& edge = a.isEdge ? a : b;
    const Value& plain = a.isEdge ? b : a;
    // A value without a previous level matches no edge.
    if (plain.prevLevel == -2) return false;
    // Levels count only as zero or nonzero: number 1 with previous level 0 matches an edge holding
    // 1 and 0.
    return ((plain.number != 0) == (edge.number != 0)) &&
           ((plain.prevLevel != 0) == (edge.prevLevel != 0));
}

}  // namespace velmo
