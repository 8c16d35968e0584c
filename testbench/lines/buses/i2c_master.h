// The bench's I2C master: open drain on SDA and SCL (it pulls a line low
// or lets it go; the bench's pull-ups make the high level), bit by bit at
// its bit rate, as a controller chip would.
//
// One bit takes one period T, with SCL low for the first half and high for
// the second:
//
//        T/4     T/4        T/4     T/4
//   SCL  low ........... | high ............. | (falls: next bit)
//   SDA     ^ set here   |         ^ sampled  |
//
// SCL is released, not driven high: when a slave holds it low the master
// waits for it to rise (clock stretching) and the high half starts from the
// rise. START is SDA falling with SCL high, then SCL falls T/2 later; a
// repeated START releases SDA in the low half and pulls it low in the
// middle of the high half; STOP releases SDA in the middle of the high
// half, and the bus is free for T/2 after it before the next START.
//
// The master reads back every bit it sends: SDA low where it sent a 1 is
// a slave driving the bus out of turn, and ends the transaction. So do a
// NACK during a write (STOP follows), SCL not rising within the timeout,
// and SDA held low when a START or STOP is due. A part holding SDA low is
// mid-byte: the master clocks SCL (SDA let go) until SDA is high, up to
// nine times, and sends a STOP, so the bus is free for what comes next.
#pragma once

#include <string>
#include <vector>

#include "testbench/lines/buses/bus_lines.h"
#include "testbench/lines/buses/bus_report.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class I2cMaster final : public Element, public NetWatcher {
public:
    I2cMaster(Kernel& kernel, const I2cMasterLine& setup, NetId sda, NetId scl, BusReport& report);

    void wake(Kernel& kernel, int64_t tag) override;
    void netChanged(Kernel& kernel, NetId net, Level before) override;

private:
    enum class Act : uint8_t {
        Wait,           // the phase's duration
        SdaLow,
        SdaRelease,
        SclLow,
        SclRelease,     // and wait for SCL to be high
        Sample,         // SDA into sampled_
        NeedSdaHigh,    // SDA must be high here (START, STOP, repeated START)
        BusFree,        // wait until both lines are high
    };
    struct Step {
        Act act;
        Picoseconds time = 0;
    };
    // Recover is one clock with SDA let go, ending with SCL high; a STOP
    // after it starts from SCL high (RecoveryStop).
    enum class Symbol : uint8_t { Start, RepeatedStart, Bit, Stop, Recover, RecoveryStop };
    // Where the transaction stands, between symbols.
    enum class Stage : uint8_t { Idle, Started, Address, AddressAck, Data, DataAck, Stopping, Recovering, RecoveryStopping };

    struct SegmentResult {
        bool answered = false;        // the address's ACK bit was read
        bool addressAcked = false;
        std::vector<BusWord> bytes;   // sent, or read
        std::vector<bool> acks;       // a write's responses, address first
    };

    void beginTransaction(Kernel& kernel);
    void play(Kernel& kernel, Symbol symbol, int bit = 1);
    void run(Kernel& kernel);
    void symbolDone(Kernel& kernel);
    void nextByte(Kernel& kernel);
    // After an acknowledge bit: the next byte, or the STOP a NACK asks for.
    void afterAcknowledge(Kernel& kernel, bool acknowledged);
    void fail(Kernel& kernel, const std::string& why);
    void sdaStuck(Kernel& kernel);
    void finish(Kernel& kernel);
    void waitFor(Kernel& kernel, Picoseconds at);
    bool high(Kernel& kernel, NetId net) const { return kernel.level(net) == Level::High; }

    std::string segmentText(const I2cSegment& asked, const SegmentResult& got) const;
    std::string expectedText(const I2cTransaction& t) const;
    bool matches(const I2cTransaction& t) const;

    const I2cMasterLine& setup_;
    BusReport& report_;
    NetId sda_, scl_;
    DriverId sdaDriver_, sclDriver_;
    // Phases of one bit: the two halves of SCL low, the two of SCL high.
    Picoseconds lowFirst_, lowSecond_, highFirst_, highSecond_;

    std::vector<Step> steps_;
    size_t nextStep_ = 0;
    int64_t wakeSerial_ = 0;     // wakes with another tag are stale
    bool waitingForScl_ = false;
    bool waitingForBus_ = false;
    Picoseconds waitStarted_ = 0;
    int sampled_ = 1;
    int sentBit_ = 1;
    Symbol symbol_ = Symbol::Start;
    int recoveryClocks_ = 0;
    bool recovered_ = false;   // the transaction's error is a recovery that freed the bus

    size_t transaction_ = 0;     // index into setup_.transactions
    Stage stage_ = Stage::Idle;
    size_t segment_ = 0;
    int bitCount_ = 0;
    int shift_ = 0;
    std::vector<SegmentResult> results_;
    Picoseconds startedAt_ = 0;
    Picoseconds stretched_ = 0;
    std::string error_;
};

}  // namespace velmo::testbench
