// The bench's end of a UART, like a USB serial adapter: it sends frames on
// its TX net (wired to the part's receive pin) and decodes the frames on
// its RX net (the part's transmit pin).
//
// Frame: a start bit (low), BITS data bits least significant first, the
// parity bit if any, STOP stop bits (high); the line idles high.
//
// Sending: each byte's frame is driven at the bit times, starting at the
// line's time or when the frame before it ends. A byte written 55!parity
// goes out with the wrong parity bit, 00!framing with its first stop bit
// low. Frames are queued one at a time, as the one before ends, so a long
// text costs its frames' time, not memory for every bit at once; a frame
// that would end past the end of time is never sent.
//
// Capture: a falling edge of an idle line starts a frame. The line is read
// in the middle of every bit: a start bit that is no longer low was a
// glitch and is dropped; a wrong parity bit is a parity error, a low stop
// bit a framing error. After a frame the capture waits for the next
// falling edge, so a line held low (a break) is one framing error. Frames
// that follow each other with less than a frame's time of idle line
// between them are one burst, logged as one line.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "testbench/lines/buses/bus_lines.h"
#include "testbench/lines/buses/bus_report.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class UartPort final : public Element, public NetWatcher {
public:
    // `tx` / `rx` are -1 when the port has no such line. At `stop`, the
    // end of the run, the port logs the burst still open and reports its
    // expect lines.
    UartPort(Kernel& kernel, const UartPortLine& setup, NetId tx, NetId rx, Picoseconds stop, BusReport& report);

    void wake(Kernel& kernel, int64_t tag) override;
    void netChanged(Kernel& kernel, NetId net, Level before) override;

private:
    struct Frame {
        Picoseconds at;
        BusWord byte;
    };
    // Wake tags: a send line by index, a capture sample, the end of the
    // run, the end of a frame sent, the end of a burst (one tag per burst,
    // below kBurstEndTag).
    static constexpr int64_t kSampleTag = -1;
    static constexpr int64_t kStopTag = -2;
    static constexpr int64_t kFrameSentTag = -3;
    static constexpr int64_t kBurstEndTag = -4;

    int frameBits() const { return 1 + setup_.bits + (setup_.parity ? 1 : 0) + setup_.stopBits; }
    Picoseconds bitStart(Picoseconds frameStart, double bit) const;
    void startSending(Kernel& kernel, size_t line);
    void sendFrame(Kernel& kernel);
    void sample(Kernel& kernel);
    void endBurst();
    void reportExpectations();

    const UartPortLine& setup_;
    BusReport& report_;
    NetId rx_;
    DriverId tx_ = -1;
    double bitPs_;
    Picoseconds sendFree_ = 0;   // when the last frame sent ends
    int lineLevel_ = 1;          // TX's level once the frames sent are out
    bool sending_ = false;
    bool frameQueued_ = false;   // a wake is asked for at sendFree_
    size_t sendLine_ = 0;        // the line being sent, and its next byte
    size_t sendByte_ = 0;
    std::deque<size_t> sendsDue_;   // lines whose time came while sending

    // Capture.
    bool receiving_ = false;
    Picoseconds frameStart_ = 0;
    int sampleIndex_ = 0;
    int data_ = 0;
    int ones_ = 0;
    BusWord::Fault fault_ = BusWord::Fault::None;
    int64_t burstSerial_ = 0;
    std::vector<Frame> frames_;          // every frame captured
    size_t burstBegin_ = 0;              // first frame of the open burst
};

}  // namespace velmo::testbench
