// A frame is one start bit (low), BITS data bits least significant first,
// an optional parity bit and STOP stop bits (high). The transmitter has no
// clock of its own: a character becomes drives of the transmit pin delayed
// to each level change, queued after the frames still on their way.
#include "buses/uart_transmit.h"

#include <algorithm>
#include <vector>

#include "velmo/host.h"

namespace velmo {

namespace {

// The levels of one frame, start bit first.
std::vector<int32_t> frameLevels(const UartSetup& setup, int32_t c) {
    std::vector<int32_t> levels{0};
    int32_t ones = 0;
    for (int32_t i = 0; i < setup.bits; ++i) {
        const int32_t bit = (c >> i) & 1;
        ones += bit;
        levels.push_back(bit);
    }
    if (setup.parity == 2) levels.push_back(ones & 1);
    if (setup.parity == 1) levels.push_back(1 - (ones & 1));
    for (int32_t i = 0; i < setup.stopBits; ++i) levels.push_back(1);
    return levels;
}

}  // namespace

void uartQueueFrame(const UartSetup& setup, UartState& s, double now, int32_t c, std::vector<LineDrive>& drives) {
    const std::vector<int32_t> levels = frameLevels(setup, c);
    const double start = std::max(s.transmitterFree, now);
    for (size_t j = 0; j < levels.size(); ++j) {
        if (j > 0 && levels[j] == levels[j - 1]) continue;
        const double delay = std::max(0.0, start + static_cast<double>(j) * s.bitTime - now);
        drives.push_back({levels[j] ? DriveCode::StrongHigh : DriveCode::StrongLow, delay});
    }
    s.transmitterFree = start + static_cast<double>(levels.size()) * s.bitTime;
}

double uartQueuedCharacters(const UartSetup& setup, const UartState& s, double now) {
    const double frame = static_cast<double>(frameLevels(setup, 0).size()) * s.bitTime;
    const double ahead = s.transmitterFree - now;
    return ahead > 0 ? ahead / frame : 0;
}

}  // namespace velmo
