/*
 * Plays the listed I2C transactions one after another as a state machine driven by kernel wake-ups
 * and net changes. play() turns a bus symbol into a list of timed steps, run() works through them
 * until one has to wait, and symbolDone() uses the stage and the sampled bit to choose the next
 * symbol. Successful, failed and recovered transactions all end in finish(), which logs, checks
 * and schedules the next one. One wake serial covers phase waits, timeouts and transaction starts,
 * so only the latest request counts.
 */
#include "testbench/lines/buses/i2c_master.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

constexpr Drive kLow = Drive::strong(Level::Low);
constexpr Drive kReleased = Drive::released();

std::string addressText(int address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", address & 0x7F);
    return text;
}

std::string ackWords(const std::vector<bool>& acks) {
    std::string text;
    for (bool ack : acks) text += ack ? " ack" : " nack";
    return text;
}

// A write's responses as the bench expects them: the address and each
// byte, acknowledged unless written otherwise, up to the first NACK (after
// which the master sends STOP).
std::vector<bool> expectedWriteAcks(const I2cSegment& s) {
    if (s.expectAddressNack) return {false};
    std::vector<bool> acks;
    // Index 0 is the address, so the loop runs once more than there are bytes. Two bytes with acks
    // {true, false} give {true, false}: the first byte is refused and the second is never
    // expected.
    for (size_t i = 0; i <= s.bytes.size(); ++i) {
        acks.push_back(i < s.acks.size() ? s.acks[i] : true);
        if (!acks.back()) break;
    }
    return acks;
}

// What `read ADDR N` expects: N bytes of any value, listed when short.
std::string anyBytesText(size_t count) {
    // A count of 3 gives [xx xx xx], a count of 20 gives [20 bytes].
    if (count > 16) return "[" + std::to_string(count) + " bytes]";
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) text += i == 0 ? "xx" : " xx";
    return text + "]";
}

}  // namespace

I2cMaster::I2cMaster(Kernel& kernel, const I2cMasterLine& setup, NetId sda, NetId scl, BusReport& report)
    : setup_(setup), report_(report), sda_(sda), scl_(scl) {
    order = setup.line;
    sdaDriver_ = kernel.addDriver(sda, setup.name);
    sclDriver_ = kernel.addDriver(scl, setup.name);
    kernel.watch(sda, this);
    kernel.watch(scl, this);
    // At least 4 ps, so that none of the four phases is zero. The second phase of each half takes
    // the rounding remainder, which keeps the sum equal to the period: 100 kHz gives four phases
    // of 2,500,000 ps, and a period of 10 ps gives 2, 3, 2 and 3.
    const Picoseconds period = std::max<Picoseconds>(4, std::llround(1e12 / setup.rate));
    lowFirst_ = period / 4;
    lowSecond_ = period / 2 - lowFirst_;
    highFirst_ = (period - period / 2) / 2;
    highSecond_ = period - period / 2 - highFirst_;
    if (!setup.transactions.empty()) waitFor(kernel, setup.transactions.front().at);
}

// Each request takes a new serial and thereby cancels the one before it; at most one wake-up is
// live at a time.
void I2cMaster::waitFor(Kernel& kernel, Picoseconds at) {
    kernel.wakeAt(at, this, ++wakeSerial_);
}

void I2cMaster::wake(Kernel& kernel, int64_t tag) {
    if (tag != wakeSerial_) return;   // overtaken: SCL rose, or the bus came free
    // netChanged clears the flag and takes a new serial when the awaited level comes. A current
    // wake-up that still finds a flag set is therefore the timeout.
    if (waitingForScl_ || waitingForBus_) {
        const bool bus = waitingForBus_;
        waitingForScl_ = waitingForBus_ = false;
        const std::string wait = formatTime(setup_.timeout);
        fail(kernel, bus ? "SDA and SCL were not both high for " + wait + " (no pull-up, or a part holds one low)"
                         : "SCL stayed low for " + wait + " after the master let it go (held by a part, or no pull-up)");
        return;
    }
    if (stage_ == Stage::Idle) {
        beginTransaction(kernel);
        return;
    }
    run(kernel);
}

// Ends a wait for SCL or for a free bus before its timeout. It only schedules a wake-up, which
// overtakes the timeout, and leaves the remaining steps to run().
void I2cMaster::netChanged(Kernel& kernel, NetId net, Level) {
    if (waitingForScl_ && net == scl_ && high(kernel, scl_)) {
        waitingForScl_ = false;
        // Summed over the whole transaction; a rise at the instant of release adds nothing.
        stretched_ += kernel.now() - waitStarted_;
        // The high half starts now; its first wait is taken from here,
        // which saves a wake-up on every bit.
        if (nextStep_ < steps_.size() && steps_[nextStep_].act == Act::Wait) {
            waitFor(kernel, kernel.now() + steps_[nextStep_++].time);
        } else {
            // A repeated START has NeedSdaHigh, not a wait, after the release, so run() must look
            // at SDA at this same instant.
            waitFor(kernel, kernel.now());
        }
    } else if (waitingForBus_ && high(kernel, sda_) && high(kernel, scl_)) {
        waitingForBus_ = false;
        waitFor(kernel, kernel.now());
    }
}

// Clears what the previous transaction left behind. The start time set here stands if the bus
// never comes free; otherwise the BusFree step sets it again at the actual START.
void I2cMaster::beginTransaction(Kernel& kernel) {
    results_.clear();
    segment_ = 0;
    stretched_ = 0;
    error_.clear();
    recovered_ = false;
    startedAt_ = kernel.now();
    report_.busOpen(startedAt_, setup_.name);
    stage_ = Stage::Started;
    play(kernel, Symbol::Start);
}

// Each symbol starts with SCL low and ends with SCL low, except START,
// which starts on an idle bus, and STOP, which leaves it idle.
void I2cMaster::play(Kernel& kernel, Symbol symbol, int bit) {
    const Picoseconds halfLow = lowFirst_ + lowSecond_;
    steps_.clear();
    nextStep_ = 0;
    sentBit_ = bit;
    symbol_ = symbol;
    switch (symbol) {
    case Symbol::Start:
        // With a free bus SDA falls at once, and SCL follows half a period later: 5 us at 100 kHz.
        steps_ = {{Act::BusFree}, {Act::SdaLow}, {Act::Wait, halfLow}, {Act::SclLow}};
        break;
    case Symbol::RepeatedStart:
        steps_ = {{Act::Wait, lowFirst_}, {Act::SdaRelease}, {Act::Wait, lowSecond_}, {Act::SclRelease},
                  {Act::NeedSdaHigh}, {Act::Wait, highFirst_}, {Act::SdaLow}, {Act::Wait, highSecond_},
                  {Act::SclLow}};
        break;
    case Symbol::Bit:
        // SDA changes only in the middle of the low half, because a change while SCL is high would
        // read as START or STOP. A 1 is sent by letting the line go, which also serves for reading
        // a bit and for receiving an acknowledge.
        steps_ = {{Act::Wait, lowFirst_}, {bit ? Act::SdaRelease : Act::SdaLow}, {Act::Wait, lowSecond_},
                  {Act::SclRelease}, {Act::Wait, highFirst_}, {Act::Sample}, {Act::Wait, highSecond_},
                  {Act::SclLow}};
        break;
    case Symbol::Stop:
        // SDA gets highSecond_ to rise before it is checked. The closing lowFirst_ wait then
        // completes about half a period of free bus before the next transaction can begin.
        steps_ = {{Act::Wait, lowFirst_}, {Act::SdaLow}, {Act::Wait, lowSecond_}, {Act::SclRelease},
                  {Act::Wait, highFirst_}, {Act::SdaRelease}, {Act::Wait, highSecond_}, {Act::NeedSdaHigh},
                  {Act::Wait, lowFirst_}};
        break;
    case Symbol::Recover:
        // Recovery begins with SCL high, after a STOP or repeated START that found SDA low, so the
        // clock has to be pulled low first. No SclLow ends the symbol; the next recovery symbol
        // brings its own.
        steps_ = {{Act::SclLow}, {Act::Wait, lowFirst_}, {Act::SdaRelease}, {Act::Wait, lowSecond_},
                  {Act::SclRelease}, {Act::Wait, highFirst_}, {Act::Sample}, {Act::Wait, highSecond_}};
        break;
    case Symbol::RecoveryStop:
        steps_ = {{Act::SclLow}, {Act::Wait, lowFirst_}, {Act::SdaLow}, {Act::Wait, lowSecond_}, {Act::SclRelease},
                  {Act::Wait, highFirst_}, {Act::SdaRelease}, {Act::Wait, highSecond_}, {Act::NeedSdaHigh},
                  {Act::Wait, lowFirst_}};
        break;
    }
    run(kernel);
}

// Performs steps at one instant until a step has to wait, then returns; the next wake-up resumes
// at nextStep_. When the list is used up, symbolDone() usually loads a new one through play(),
// which calls back into run().
void I2cMaster::run(Kernel& kernel) {
    const Picoseconds now = kernel.now();
    while (nextStep_ < steps_.size()) {
        const Step step = steps_[nextStep_++];
        switch (step.act) {
        case Act::Wait:
            waitFor(kernel, now + step.time);
            return;
        case Act::SdaLow:
        case Act::SdaRelease:
            kernel.drive(sdaDriver_, step.act == Act::SdaLow ? kLow : kReleased, now);
            break;
        case Act::SclLow: kernel.drive(sclDriver_, kLow, now); break;
        case Act::SclRelease:
            kernel.drive(sclDriver_, kReleased, now);
            waitingForScl_ = true;
            waitStarted_ = now;
            // This wake-up is the timeout. The normal way on is through netChanged when SCL is
            // seen high.
            waitFor(kernel, now + setup_.timeout);
            return;
        case Act::Sample:
            // Any level other than High counts as 0, which in an acknowledge slot means ACK.
            sampled_ = high(kernel, sda_) ? 1 : 0;
            break;
        case Act::NeedSdaHigh:
            if (!high(kernel, sda_)) {
                // sdaStuck() may replace steps_ with a recovery symbol or finish the transaction,
                // so this loop must not go on afterwards.
                sdaStuck(kernel);
                return;
            }
            break;
        case Act::BusFree:
            if (high(kernel, sda_) && high(kernel, scl_)) {
                // The transaction is dated from the START itself, not from when it was due, so
                // time spent waiting for the bus is left out.
                startedAt_ = now;
                report_.busOpen(startedAt_, setup_.name);
                break;
            }
            waitingForBus_ = true;
            waitStarted_ = now;
            waitFor(kernel, now + setup_.timeout);
            --nextStep_;   // look again when the bus has come free
            return;
        }
    }
    symbolDone(kernel);
}

// Chooses what follows a completed symbol. The stage says what that symbol was for, and sampled_
// holds the bit read during it.
void I2cMaster::symbolDone(Kernel& kernel) {
    const I2cTransaction& t = setup_.transactions[transaction_];
    // Null once nextByte() has moved past the last segment, as during the final STOP and a
    // recovery from it. Stages that use s run only while segment_ is valid.
    const I2cSegment* s = segment_ < t.segments.size() ? &t.segments[segment_] : nullptr;
    // Acknowledge slots and read bits are left out: there the master sends 1 only to release SDA,
    // and a low level is a legitimate answer.
    const bool masterSent = stage_ == Stage::Address || (stage_ == Stage::Data && !s->read);
    if (masterSent && sentBit_ == 1 && sampled_ == 0) {
        fail(kernel, "SDA pulled low while the master sent a 1");
        return;
    }
    switch (stage_) {
    case Stage::Idle:
        return;
    case Stage::Started:
        results_.emplace_back();
        // Seven address bits, then the direction bit: reading from 0x50 gives 0xA1, sent from bit
        // 7 down. Both START and repeated START lead here, and each opens a new result.
        shift_ = (s->address & 0x7F) << 1 | (s->read ? 1 : 0);
        bitCount_ = 0;
        stage_ = Stage::Address;
        play(kernel, Symbol::Bit, shift_ >> 7 & 1);
        return;
    case Stage::Address:
        if (++bitCount_ < 8) {
            play(kernel, Symbol::Bit, shift_ >> (7 - bitCount_) & 1);
            return;
        }
        stage_ = Stage::AddressAck;
        play(kernel, Symbol::Bit, 1);
        return;
    case Stage::AddressAck: {
        SegmentResult& r = results_.back();
        r.answered = true;
        r.addressAcked = sampled_ == 0;
        if (!s->read) r.acks.push_back(r.addressAcked);
        afterAcknowledge(kernel, r.addressAcked);
        return;
    }
    case Stage::Data:
        if (s->read) {
            shift_ = shift_ << 1 | sampled_;
        }
        if (++bitCount_ < 8) {
            play(kernel, Symbol::Bit, s->read ? 1 : shift_ >> (7 - bitCount_) & 1);
            return;
        }
        stage_ = Stage::DataAck;
        if (s->read) {
            SegmentResult& r = results_.back();
            const size_t i = r.bytes.size();
            r.bytes.push_back({shift_ & 0xFF});
            // Without explicit acks, every byte but the last is acknowledged: three bytes give
            // ACK, ACK, NACK. The final NACK tells the slave to let go of SDA so that the STOP can
            // be made.
            const bool ack = i < s->acks.size() ? s->acks[i] : i + 1 < s->byteCount();
            play(kernel, Symbol::Bit, ack ? 0 : 1);
        } else {
            play(kernel, Symbol::Bit, 1);
        }
        return;
    case Stage::DataAck: {
        SegmentResult& r = results_.back();
        // A written byte is recorded only once its acknowledge has been read, which keeps bytes
        // and acks in step and leaves a byte cut short by an error out of the log. A read byte was
        // already stored before its acknowledge.
        if (!s->read) {
            r.bytes.push_back({shift_ & 0xFF});
            r.acks.push_back(sampled_ == 0);
        }
        // The master's own acknowledge of a read byte goes on with the next.
        afterAcknowledge(kernel, s->read || sampled_ == 0);
        return;
    }
    case Stage::Stopping:
        finish(kernel);
        return;
    case Stage::Recovering:
        ++recoveryClocks_;
        // SDA was high during this clock, so the part has let go and a STOP can be made. Otherwise
        // clocks go on up to nine, enough for eight data bits and an acknowledge.
        if (sampled_ == 1) {
            stage_ = Stage::RecoveryStopping;
            play(kernel, Symbol::RecoveryStop);
        } else if (recoveryClocks_ < 9) {
            play(kernel, Symbol::Recover);
        } else {
            fail(kernel, error_ + "; nine clocks did not free it");
        }
        return;
    case Stage::RecoveryStopping:
        // The original error stays and gains the outcome, for example "; 3 clocks freed it". The
        // transaction is not resumed; recovered_ lets finish() accept it where the line expects a
        // recovery.
        error_ += "; " + std::to_string(recoveryClocks_) + (recoveryClocks_ == 1 ? " clock" : " clocks") +
                  " freed it";
        recovered_ = true;
        finish(kernel);
        return;
    }
}

// A part holds SDA low where the master needs it high: it is sending, and
// lets go after the bits it still has to send, at most a byte and an ACK.
void I2cMaster::sdaStuck(Kernel& kernel) {
    // Only the STOP after a recovery checks SDA during these stages. Failing here instead of
    // recovering again keeps the attempt bounded.
    const bool recovering = stage_ == Stage::Recovering || stage_ == Stage::RecoveryStopping;
    if (recovering) {
        fail(kernel, error_ + "; the STOP after it failed");
        return;
    }
    error_ = symbol_ == Symbol::Stop ? "SDA held low where the master makes a STOP"
                                     : "SDA held low where the master makes a repeated START";
    stage_ = Stage::Recovering;
    recoveryClocks_ = 0;
    play(kernel, Symbol::Recover);
}

// The next byte of the segment, or the segment's end: a repeated START
// into the next one, or STOP.
void I2cMaster::afterAcknowledge(Kernel& kernel, bool acknowledged) {
    if (!acknowledged) {
        // The remaining bytes and segments are skipped. Segments never begun have no result, which
        // matches() notices by the count.
        stage_ = Stage::Stopping;
        play(kernel, Symbol::Stop);
        return;
    }
    stage_ = Stage::Data;
    nextByte(kernel);
}

void I2cMaster::nextByte(Kernel& kernel) {
    const I2cTransaction& t = setup_.transactions[transaction_];
    const I2cSegment& s = t.segments[segment_];
    const SegmentResult& r = results_.back();
    // The number of recorded bytes is also the index of the next one, for reads and writes alike.
    // A segment without bytes goes straight to the next segment or the STOP.
    if (r.bytes.size() < s.byteCount()) {
        bitCount_ = 0;
        if (s.read) {
            shift_ = 0;
            play(kernel, Symbol::Bit, 1);
        } else {
            shift_ = static_cast<int>(s.bytes[r.bytes.size()].value & 0xFF);
            play(kernel, Symbol::Bit, shift_ >> 7 & 1);
        }
        return;
    }
    if (++segment_ < t.segments.size()) {
        stage_ = Stage::Started;
        play(kernel, Symbol::RepeatedStart);
        return;
    }
    stage_ = Stage::Stopping;
    play(kernel, Symbol::Stop);
}

// Gives up at once: both lines are released without a STOP, and the next transaction waits for a
// free bus in its own START.
void I2cMaster::fail(Kernel& kernel, const std::string& why) {
    error_ = why;
    recovered_ = false;
    kernel.drive(sdaDriver_, kReleased, kernel.now());
    kernel.drive(sclDriver_, kReleased, kernel.now());
    finish(kernel);
}

void I2cMaster::finish(Kernel& kernel) {
    const I2cTransaction& t = setup_.transactions[transaction_];
    std::string actual;
    for (size_t i = 0; i < results_.size(); ++i) {
        if (i > 0) actual += ", ";
        // Results are added in segment order, so index i names the same segment in both lists even
        // when the transaction ended early.
        actual += segmentText(t.segments[i], results_[i]);
    }
    if (!error_.empty()) actual += (actual.empty() ? "error: " : ", error: ") + error_;
    std::string logged = actual;
    // Stretching appears only in the log line, not in the text handed to the check.
    if (stretched_ > 0) logged += " (SCL stretched " + formatTime(stretched_) + ")";
    report_.busLog(startedAt_, setup_.name, logged);
    // A recovery the line expects is the one error that passes.
    const bool endedAsExpected = t.expectRecovery ? recovered_ : error_.empty();
    report_.busCheck(t.line, endedAsExpected && matches(t), expectedText(t), actual, startedAt_);

    // Idle must be set before the next wake-up, since that stage makes wake() begin a transaction.
    // One that is already overdue starts now: due at 1 ms after an end at 1.2 ms, it starts at 1.2
    // ms.
    stage_ = Stage::Idle;
    steps_.clear();
    if (++transaction_ < setup_.transactions.size()) {
        waitFor(kernel, std::max(kernel.now(), setup_.transactions[transaction_].at));
    }
}

// The text stops where the segment did: "write 0x50" without an answer, "write 0x50 nack" when
// refused, "write 0x50 [00 12] ack ack ack" when complete.
std::string I2cMaster::segmentText(const I2cSegment& asked, const SegmentResult& got) const {
    std::string text = (asked.read ? "read " : "write ") + addressText(asked.address);
    if (!got.answered) return text;
    if (!got.addressAcked) return text + " nack";
    text += ' ';
    text += hexList(got.bytes);
    if (!asked.read) text += ackWords(got.acks);
    return text;
}

std::string I2cMaster::expectedText(const I2cTransaction& t) const {
    std::string text;
    for (const I2cSegment& s : t.segments) {
        if (!text.empty()) text += ", ";
        text += (s.read ? "read " : "write ") + addressText(s.address);
        if (s.expectAddressNack) {
            text += " nack";
            continue;
        }
        text += ' ';
        if (s.read) {
            text += s.checkBytes ? hexList(s.bytes) : anyBytesText(s.readCount);
            continue;
        }
        const std::vector<bool> acks = expectedWriteAcks(s);
        // The first ack belongs to the address, so one fewer than the acks is the number of bytes
        // that go out. Bytes [00 12 34] with a NACK on the first are shown as [00] ack nack. The
        // list of acks always holds at least the address's.
        text += hexList({s.bytes.begin(), s.bytes.begin() + static_cast<long>(acks.size() - 1)});
        text += ackWords(acks);
    }
    if (t.expectRecovery) text += ", then SDA held low where the STOP is due, and clocks that free it";
    return text;
}

bool I2cMaster::matches(const I2cTransaction& t) const {
    if (results_.size() != t.segments.size()) return false;
    for (size_t i = 0; i < results_.size(); ++i) {
        const I2cSegment& s = t.segments[i];
        const SegmentResult& r = results_[i];
        // One flag means acknowledged and the other refused, so equal values are a mismatch.
        if (r.addressAcked == s.expectAddressNack) return false;
        if (s.expectAddressNack) continue;
        if (s.read) {
            if (s.checkBytes && !wordsMatch(s.bytes, r.bytes)) return false;
        } else if (r.acks != expectedWriteAcks(s)) {
            return false;
        }
    }
    return true;
}

}  // namespace velmo::testbench
