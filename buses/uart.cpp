// The UART: frames of one start bit (low), BITS data bits least significant
// first, an optional parity bit and STOP stop bits (high).
//
// The transmitter has no clock of its own: SEND turns a character into
// drives of the transmit pin delayed to each level change, queued after the
// frames still on their way. The receiver starts at a falling edge of the
// receive pin and samples the line with callbacks in the middle of each data
// bit and of the first stop bit. All samples of one character carry the same
// id, made from a counter that moves on with every character, so a stray
// sample callback from elsewhere in the id space is recognised and dropped.
#include "buses/uart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "buses/bus_variables.h"
#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "program/numeric.h"
#include "scheduler/run_cycle.h"

namespace velmo {

namespace {

constexpr int32_t kDriveLow = 0;
constexpr int32_t kDriveHigh = 1;

int32_t sampleId(const UartState& s) {
    return CallbackIds::make(CallbackIds::UartSampleTag, s.callbackCounter);
}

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

void uartBoot(Runtime& rt) {
    UartState& s = rt.script.uartState;
    Value baud;
    // A zero or infinite bit time would put a whole frame into one instant,
    // so only a finite positive rate is taken.
    if (rt.program.uart.baud && evaluate(rt, *rt.program.uart.baud, baud) && baud.number > 0 && std::isfinite(baud.number)) {
        s.bitTime = 1.0 / baud.number;
    }
    queuePinDrive(rt, rt.program.uart.txPin, kDriveHigh, Timing{});
    s.transmitterFree = rt.scriptTime() + 2 * s.bitTime;
}

void uartSendByte(Runtime& rt, int32_t c) {
    UartState& s = rt.script.uartState;
    const double now = rt.scriptTime();
    const std::vector<int32_t> levels = frameLevels(rt.program.uart, c);
    const double start = std::max(s.transmitterFree, now);
    for (size_t j = 0; j < levels.size(); ++j) {
        if (j > 0 && levels[j] == levels[j - 1]) continue;
        const double delay = std::max(0.0, start + static_cast<double>(j) * s.bitTime - now);
        rt.pendingDrives.push_back({rt.program.uart.txPin, levels[j] ? kDriveHigh : kDriveLow, delay});
    }
    s.transmitterFree = start + static_cast<double>(levels.size()) * s.bitTime;
}

double uartQueuedCharacters(Runtime& rt) {
    const UartState& s = rt.script.uartState;
    const double frame = static_cast<double>(frameLevels(rt.program.uart, 0).size()) * s.bitTime;
    const double ahead = s.transmitterFree - rt.scriptTime();
    return ahead > 0 ? ahead / frame : 0;
}

void uartDetectStart(Runtime& rt) {
    UartState& s = rt.script.uartState;
    int before = 0;
    const int level = rt.host->readPin(rt.program.uart.rxPin, before);
    if (s.receiving || before == 0 || level != 0) return;
    s.receiving = true;
    s.receiveBitCount = 0;
    s.receiveData = 0;
    s.callbackCounter = wrapIncrement(s.callbackCounter);
    // Half a bit past the start bit's middle is the middle of data bit 0.
    rt.host->setCallback(1.5 * s.bitTime, sampleId(s));
}

bool uartSample(Runtime& rt, int32_t id) {
    UartState& s = rt.script.uartState;
    if (!s.receiving || id != sampleId(s)) return true;
    int before = 0;
    const int32_t level = rt.host->readPin(rt.program.uart.rxPin, before) != 0 ? 1 : 0;
    if (s.receiveBitCount < rt.program.uart.bits) {
        s.receiveData |= level << s.receiveBitCount;
        ++s.receiveBitCount;
        // The parity bit is stepped over, not checked.
        const bool skipParity = s.receiveBitCount == rt.program.uart.bits && rt.program.uart.parity != 0;
        rt.host->setCallback((skipParity ? 2 : 1) * s.bitTime, id);
        return true;
    }
    s.receiving = false;
    if (level == 0) return true;   // framing error: the character is lost
    setBusVariable(rt, rt.program.uartDataVar, s.receiveData);
    return deliverEvent(rt, EventIds::UartRx);
}

}  // namespace velmo
