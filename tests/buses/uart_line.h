// The far end of the part's UART: a transmitter that drives the part's RX
// pin at the bit times, and a receiver that decodes the part's TX drives
// back into characters.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tests/buses/bus_part.h"

namespace velmo::testing {

struct UartFormat {
    double bitTime = 1.0 / 9600;
    int bits = 8;
    int parity = 0;     // 0 none, 1 odd, 2 even
    int stopBits = 1;
};

// Levels of one frame, start bit first; `stopLevel` 0 makes a framing error.
inline std::vector<int> uartFrame(const UartFormat& f, int c, int stopLevel = 1) {
    std::vector<int> levels{0};
    int ones = 0;
    for (int i = 0; i < f.bits; ++i) {
        levels.push_back((c >> i) & 1);
        ones += (c >> i) & 1;
    }
    if (f.parity != 0) levels.push_back(f.parity == 2 ? ones % 2 : 1 - ones % 2);
    for (int i = 0; i < f.stopBits; ++i) levels.push_back(i == 0 ? stopLevel : 1);
    return levels;
}

// Sends frames on the part's RX pin one after the other, starting now, and
// leaves the line idle high after the last one.
inline void uartTransmit(BusPart& part, const UartFormat& f, const std::vector<std::vector<int>>& frames) {
    double t = part.now();
    for (const auto& frame : frames) {
        for (int level : frame) {
            if (part.level("RX") != level) part.change(t - part.now(), "RX", level);
            t += f.bitTime;
        }
    }
    if (part.level("RX") != 1) part.change(t - part.now(), "RX", 1);
    part.advanceTo(t + f.bitTime);
}

inline void uartTransmit(BusPart& part, const UartFormat& f, const std::string& text) {
    std::vector<std::vector<int>> frames;
    for (unsigned char c : text) frames.push_back(uartFrame(f, c));
    uartTransmit(part, f, frames);
}

// Decodes the part's TX pin from its drives: the line idles high, each
// falling edge starts a frame, bits are read in their middle.
inline std::vector<int> uartDecode(const BusPart& part, const UartFormat& f) {
    struct Change { double time; int level; };
    std::vector<Change> changes;
    for (const auto& d : part.tl.host.drives) {
        if (d.pin == part.pin("TX")) changes.push_back({d.time, d.code == 0 ? 0 : 1});
    }
    auto levelAt = [&](double t) {
        int level = 1;
        for (const auto& c : changes) {
            if (c.time <= t) level = c.level;
        }
        return level;
    };
    std::vector<int> chars;
    const double frameTime = (1 + f.bits + (f.parity ? 1 : 0) + f.stopBits) * f.bitTime;
    double busyUntil = -1;
    for (size_t i = 0; i < changes.size(); ++i) {
        const double start = changes[i].time;
        if (changes[i].level != 0 || start < busyUntil) continue;
        int c = 0;
        for (int b = 0; b < f.bits; ++b) c |= levelAt(start + (1.5 + b) * f.bitTime) << b;
        const double stopMiddle = start + (1.5 + f.bits + (f.parity ? 1 : 0)) * f.bitTime;
        chars.push_back(levelAt(stopMiddle) == 1 ? c : -1);
        busyUntil = start + frameTime - f.bitTime / 2;
    }
    return chars;
}

inline std::string uartText(const std::vector<int>& chars) {
    std::string text;
    for (int c : chars) text += static_cast<char>(c);
    return text;
}

}  // namespace velmo::testing
