#include "testbench/lines/buses/uart_port.h"

#include <algorithm>
#include <cmath>

namespace velmo::testbench {

UartPort::UartPort(Kernel& kernel, const UartPortLine& setup, NetId tx, NetId rx, Picoseconds stop,
                   BusReport& report)
    : setup_(setup), report_(report), rx_(rx), bitPs_(1e12 / setup.baud) {
    order = setup.line;
    // The line idles high for two bit times before the first frame, so a
    // frame sent at 0 still starts with a falling edge the part can see.
    sendFree_ = bitStart(0, 2);
    if (tx >= 0) {
        tx_ = kernel.addDriver(tx, setup.name);
        kernel.drive(tx_, Drive::strong(Level::High), 0);
        for (size_t i = 0; i < setup.sends.size(); ++i) kernel.wakeAt(setup.sends[i].at, this, static_cast<int64_t>(i));
    }
    if (rx >= 0) kernel.watch(rx, this);
    kernel.sampleAt(stop, this, kStopTag);
}

Picoseconds UartPort::bitStart(Picoseconds frameStart, double bit) const {
    // Past the end of time is the end of time: such a bit never comes.
    const Picoseconds offset = std::llround(bit * bitPs_);
    return frameStart > kEndOfTime - offset ? kEndOfTime : frameStart + offset;
}

void UartPort::wake(Kernel& kernel, int64_t tag) {
    if (tag >= 0) {
        sendsDue_.push_back(static_cast<size_t>(tag));
        if (!frameQueued_) sendFrame(kernel);
    } else if (tag == kFrameSentTag) {
        frameQueued_ = false;
        sendFrame(kernel);
    } else if (tag == kSampleTag) {
        sample(kernel);
    } else if (tag == kStopTag) {
        reportExpectations();
    } else if (tag == kBurstEndTag - burstSerial_ && !receiving_) {
        endBurst();
    }
}

void UartPort::startSending(Kernel& kernel, size_t line) {
    sending_ = true;
    sendLine_ = line;
    sendByte_ = 0;
    report_.busLog(kernel.now(), setup_.name, "tx " + textOrHex(setup_.sends[line].bytes, setup_.bits));
}

// Queues the next frame, starting the next line due when the one being
// sent is out, and wakes when the frame ends.
void UartPort::sendFrame(Kernel& kernel) {
    const Picoseconds now = kernel.now();
    if (sending_ && sendByte_ == setup_.sends[sendLine_].bytes.size()) sending_ = false;
    if (!sending_) {
        if (sendsDue_.empty()) return;
        if (sendFree_ > now) {
            // The line idles before its first frame.
            frameQueued_ = true;
            kernel.wakeAt(sendFree_, this, kFrameSentTag);
            return;
        }
        startSending(kernel, sendsDue_.front());
        sendsDue_.pop_front();
        if (setup_.sends[sendLine_].bytes.empty()) {
            sendFrame(kernel);
            return;
        }
    }
    const Picoseconds start = now;
    const Picoseconds end = bitStart(start, frameBits());
    if (end == kEndOfTime) return;   // it would end past the end of time
    const BusWord& byte = setup_.sends[sendLine_].bytes[sendByte_++];
    std::vector<int> levels{0};
    int ones = 0;
    for (int i = 0; i < setup_.bits; ++i) {
        const int bit = static_cast<int>(byte.value >> i) & 1;
        ones += bit;
        levels.push_back(bit);
    }
    if (setup_.parity != 0) {
        const int even = ones & 1;
        const int parity = setup_.parity == 2 ? even : 1 - even;
        levels.push_back(byte.fault == BusWord::Fault::Parity ? 1 - parity : parity);
    }
    for (int i = 0; i < setup_.stopBits; ++i) {
        levels.push_back(i == 0 && byte.fault == BusWord::Fault::Framing ? 0 : 1);
    }
    levels.push_back(1);   // the line idles high after the frame
    for (size_t j = 0; j < levels.size(); ++j) {
        if (levels[j] == lineLevel_) continue;   // only the changes are driven
        lineLevel_ = levels[j];
        const Level level = lineLevel_ ? Level::High : Level::Low;
        kernel.drive(tx_, Drive::strong(level), bitStart(start, static_cast<double>(j)));
    }
    sendFree_ = end;
    frameQueued_ = true;
    kernel.wakeAt(end, this, kFrameSentTag);
}

void UartPort::netChanged(Kernel& kernel, NetId, Level before) {
    if (receiving_ || before != Level::High || kernel.level(rx_) != Level::Low) return;
    receiving_ = true;
    frameStart_ = kernel.now();
    // The first frame of a burst: the burst's line will carry its time.
    if (burstBegin_ == frames_.size()) report_.busOpen(frameStart_, setup_.name);
    sampleIndex_ = 0;
    data_ = 0;
    ones_ = 0;
    fault_ = BusWord::Fault::None;
    kernel.wakeAt(bitStart(frameStart_, 0.5), this, kSampleTag);
}

void UartPort::sample(Kernel& kernel) {
    const int k = sampleIndex_++;
    const bool high = kernel.level(rx_) == Level::High;
    const int parityAt = setup_.parity ? 1 + setup_.bits : -1;
    if (k == 0) {
        if (high) {
            receiving_ = false;   // a glitch, not a start bit
            if (burstBegin_ == frames_.size()) report_.busIdle(setup_.name);
            return;
        }
    } else if (k <= setup_.bits) {
        data_ |= (high ? 1 : 0) << (k - 1);
        ones_ += high ? 1 : 0;
    } else if (k == parityAt) {
        const int even = ones_ & 1;
        const int expected = setup_.parity == 2 ? even : 1 - even;
        if ((high ? 1 : 0) != expected) fault_ = BusWord::Fault::Parity;
    } else if (!high) {
        fault_ = BusWord::Fault::Framing;
    }
    if (sampleIndex_ < frameBits()) {
        kernel.wakeAt(bitStart(frameStart_, sampleIndex_ + 0.5), this, kSampleTag);
        return;
    }
    receiving_ = false;
    frames_.push_back({frameStart_, {data_, fault_}});
    // The burst ends when the line stays idle for a frame's time.
    ++burstSerial_;
    kernel.wakeAt(bitStart(kernel.now(), frameBits()), this, kBurstEndTag - burstSerial_);
}

void UartPort::endBurst() {
    if (burstBegin_ == frames_.size()) return;
    std::vector<BusWord> bytes;
    for (size_t i = burstBegin_; i < frames_.size(); ++i) bytes.push_back(frames_[i].byte);
    report_.busLog(frames_[burstBegin_].at, setup_.name, "rx " + textOrHex(bytes, setup_.bits));
    burstBegin_ = frames_.size();
}

void UartPort::reportExpectations() {
    endBurst();
    for (const UartExpect& e : setup_.expects) {
        std::vector<BusWord> got;
        Picoseconds firstAt = -1;   // when the first frame of the window came
        for (const Frame& f : frames_) {
            if (f.at < e.from || f.at > e.to) continue;
            if (got.empty()) firstAt = f.at;
            got.push_back(f.byte);
        }
        report_.busCheck(e.line, wordsMatch(e.bytes, got), "rx " + textOrHex(e.bytes, setup_.bits),
                         "rx " + textOrHex(got, setup_.bits), firstAt < 0 ? e.from : firstAt);
    }
}

}  // namespace velmo::testbench
