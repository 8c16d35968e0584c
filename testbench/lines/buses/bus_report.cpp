/*
 * Turns lists of bus words into the text shared by logs and check results, and compares such
 * lists. textOrHex starts a quoted string and hands the whole list to hexList at the first word
 * that does not fit, so quoted and hex forms never mix in one result. A negative value stands for
 * an unknown or unchecked word in both the printing and the matching.
 */
#include "testbench/lines/buses/bus_report.h"

#include <cstdio>

namespace velmo::testbench {

// Rounds up to whole digits: 8 bits give 11 / 4 = 2, 9 bits give 12 / 4 = 3.
int hexDigits(int bits) { return (bits + 3) / 4; }

std::string hexList(const std::vector<BusWord>& words, int digits) {
    std::string text = "[";
    for (const BusWord& w : words) {
        if (text.size() > 1) text += ' ';
        if (w.value < 0) {
            text.append(static_cast<size_t>(digits), 'x');
        } else {
            char hex[20];
            std::snprintf(hex, sizeof hex, "%0*llX", digits, static_cast<unsigned long long>(w.value));
            text += hex;
        }
        if (w.fault == BusWord::Fault::Parity) text += "!parity";
        if (w.fault == BusWord::Fault::Framing) text += "!framing";
    }
    return text + "]";
}

std::string textOrHex(const std::vector<BusWord>& bytes, int bits) {
    const int digits = hexDigits(bits);
    std::string text = "\"";
    for (const BusWord& b : bytes) {
        if (b.fault != BusWord::Fault::None || b.value < 0) return hexList(bytes, digits);
        switch (b.value) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        default:
            if (b.value < 32 || b.value > 126) return hexList(bytes, digits);
            text += static_cast<char>(b.value);
        }
    }
    return bytes.empty() ? "[]" : text + "\"";
}

bool wordsMatch(const std::vector<BusWord>& expected, const std::vector<BusWord>& actual) {
    if (expected.size() != actual.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Faults are compared before values, so an xx word still demands the same fault.
        if (expected[i].fault != actual[i].fault) return false;
        if (expected[i].value >= 0 && expected[i].value != actual[i].value) return false;
    }
    return true;
}

}  // namespace velmo::testbench
