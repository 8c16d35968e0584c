#include "program/number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace velmo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 0x1F: digits as an unsigned 64-bit number; too many digits saturate.
size_t scanHex(const char* text, double& value) {
    size_t n = 2;
    uint64_t acc = 0;
    bool saturated = false;
    for (int d; (d = hexDigit(text[n])) >= 0; ++n) {
        if (acc > (std::numeric_limits<uint64_t>::max() >> 4)) saturated = true;
        acc = (acc << 4) | static_cast<uint64_t>(d);
    }
    value = saturated ? 18446744073709551615.0 : static_cast<double>(acc);
    return n;
}

// 0b101: bits beyond 64 fall off the top, as in the 64-bit accumulator.
size_t scanBinary(const char* text, double& value) {
    size_t n = 2;
    uint64_t acc = 0;
    for (; text[n] == '0' || text[n] == '1'; ++n) acc = (acc << 1) | static_cast<uint64_t>(text[n] - '0');
    value = static_cast<double>(acc);
    return n;
}

// Decimal text too large or too small for a double: the C conversion gives
// infinity on overflow and zero on underflow. Which one it is follows from the
// decimal exponent of the first significant digit.
double outOfRange(const char* text, size_t length) {
    int64_t leadExponent = 0;   // position of the first significant digit
    bool seenSignificant = false, inFraction = false;
    size_t i = 0;
    for (; i < length && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') { inFraction = true; continue; }
        if (!seenSignificant && text[i] == '0') {
            if (inFraction) --leadExponent;
            continue;
        }
        if (!seenSignificant) seenSignificant = true;
        if (!inFraction) ++leadExponent;
    }
    int64_t exponent = 0;
    bool negative = false;
    if (i < length) {
        ++i;
        if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
        for (; i < length; ++i)
            if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
    }
    const int64_t magnitude = leadExponent + (negative ? -exponent : exponent);
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

struct Multiplier {
    const char* spelling;
    double factor;
};

// Engineering suffixes; MEG is tried before M and m. S/s alone means seconds.
constexpr Multiplier kMultipliers[] = {
    {"MEG", 1e6}, {"meg", 1e6}, {"T", 1e12}, {"G", 1e9}, {"M", 1e6}, {"K", 1e3},
    {"k", 1e3},   {"m", 1e-3},  {"u", 1e-6}, {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15},
    {"S", 1},     {"s", 1},
};

// Length of the suffix at `text` and its factor, or 0 when there is none.
size_t scanSuffix(const char* text, double& factor) {
    if (!isLetter(text[0])) return 0;  // every suffix starts with a letter
    for (const Multiplier& m : kMultipliers) {
        size_t n = 0;
        while (m.spelling[n] != 0 && text[n] == m.spelling[n]) ++n;
        if (m.spelling[n] != 0) continue;
        const bool isSeconds = m.factor == 1;
        if (!isSeconds && (text[n] == 's' || text[n] == 'S')) ++n;
        const char after = text[n];
        // A suffix glued to more word characters is the start of a word (10kHz).
        if (isLetter(after) || isDigit(after) || after == '_') return 0;
        factor = m.factor;
        return n;
    }
    return 0;
}

}  // namespace

size_t parseNumber(const char* text, double& value) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0)
        return scanHex(text, value);
    if (text[0] == '0' && (text[1] == 'b' || text[1] == 'B') && (text[2] == '0' || text[2] == '1'))
        return scanBinary(text, value);
    if (!isDigit(text[0]) && !(text[0] == '.' && isDigit(text[1]))) return 0;

    size_t n = 0;
    uint64_t whole = 0;  // the first 15 digits, which a double holds exactly
    for (; isDigit(text[n]); ++n)
        if (n < 15) whole = whole * 10 + static_cast<uint64_t>(text[n] - '0');
    const size_t digits = n;
    if (text[n] == '.' && text[n + 1] != '.') {
        ++n;
        while (isDigit(text[n])) ++n;
    }
    if (text[n] == 'e' || text[n] == 'E') {
        size_t e = n + 1;
        if (text[e] == '+' || text[e] == '-') ++e;
        if (isDigit(text[e])) {
            while (isDigit(text[e])) ++e;
            n = e;
        }
    }

    double mantissa = 0;
    // Most literals are short whole numbers: no decimal conversion needed.
    if (n == digits && digits <= 15) {
        mantissa = static_cast<double>(whole);
    } else {
        const auto result = std::from_chars(text, text + n, mantissa, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) mantissa = outOfRange(text, n);
    }

    double factor = 1;
    const size_t suffix = scanSuffix(text + n, factor);
    value = mantissa * factor;
    return n + suffix;
}

bool parsePropertyNumber(const std::string& text, PropertyNumberRule rule, double& value) {
    size_t begin = 0;
    size_t end = text.size();
    if (rule.blanksAround) {
        begin = text.find_first_not_of(" \t");
        if (begin == std::string::npos) return false;
        end = text.find_last_not_of(" \t") + 1;
    }
    double sign = 1;
    if (rule.signAllowed && begin < end && (text[begin] == '+' || text[begin] == '-')) {
        if (text[begin] == '-') sign = -1;
        ++begin;
    }
    if (begin == end) return false;
    const std::string digits = text.substr(begin, end - begin);
    double number = 0;
    if (parseNumber(digits.c_str(), number) != digits.size()) return false;
    value = sign * number;
    return true;
}

}  // namespace velmo
