// The bus masters of a bench file as parsed: an I2C master, an SPI master
// and a UART port, each with the transactions the bench gives it. A
// transaction line names its master, which must be declared above it.
// Times are picoseconds; bytes and words are numbers, with -1 for "any".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

// A byte or word in a bracketed hex list: [00 12 xx]. `value` -1 is xx.
// On a UART line a byte may carry an error: 55!parity, 00!framing.
struct BusWord {
    int64_t value = 0;
    enum class Fault : uint8_t { None, Parity, Framing } fault = Fault::None;
    bool operator==(const BusWord&) const = default;
};

// What every line of a master's traffic has: its line, the line as
// written (for reports) and when it starts.
struct BusTraffic {
    int line = 0;
    std::string text;
    Picoseconds at = 0;
};

// One part of an I2C transaction, from its START (or repeated START).
//   write ADDR [HEX...] [ack|nack...]   the responses expected of the
//                                       slave: the address, then each byte
//   write ADDR nack                     the address is expected unanswered
//   read ADDR N | [HEX...] [ack|nack...] the master's responses, by default
//                                       ack on all but the last byte
//   read ADDR nack
struct I2cSegment {
    bool read = false;
    int address = 0;                 // 7-bit
    std::vector<BusWord> bytes;      // written, or expected on a read
    bool checkBytes = false;         // a read written with a list
    size_t readCount = 0;            // read ADDR N: N, with `bytes` left empty
    size_t byteCount() const { return read && !checkBytes ? readCount : bytes.size(); }
    std::vector<bool> acks;          // write: expected; read: the master's; empty when not written
    bool expectAddressNack = false;
};

// .i2c MASTER TIME SEGMENT... [recovers] : START, the segments joined by
// repeated STARTs, STOP; `recovers` expects the part to hold SDA low where
// the STOP is due and the master's clocks to free it.
struct I2cTransaction : BusTraffic {
    std::vector<I2cSegment> segments;
    bool expectRecovery = false;
};

// .i2cmaster NAME SDA SCL [RATE=100k] [TIMEOUT=1m]
struct I2cMasterLine {
    int line = 0;
    std::string name;
    std::string sda, scl;
    double rate = 100e3;             // bits per second
    Picoseconds timeout = 1000000000;   // longest wait for SCL or a free bus
    std::vector<I2cTransaction> transactions;
};

// .spi MASTER TIME mosi [HEX...] [miso [HEX...]] : one selection.
struct SpiTransfer : BusTraffic {
    std::vector<BusWord> mosi;
    std::vector<BusWord> miso;       // expected; empty when not checked
};

// .spimaster NAME CS SCK MOSI MISO [MODE=0] [BITS=8] [RATE=1MEG]
//   [ORDER=MSB|LSB] [CS=LOW|HIGH]
struct SpiMasterLine {
    int line = 0;
    std::string name;
    std::string cs, sck, mosi, miso;
    int mode = 0;
    int bits = 8;
    double rate = 1e6;               // clock frequency
    bool lsbFirst = false;
    bool csActiveHigh = false;
    std::vector<SpiTransfer> transfers;
};

// .uart PORT TIME "text" | [HEX...]
struct UartSend : BusTraffic {
    std::vector<BusWord> bytes;
};

// .uart PORT expect "text" | [HEX...] [FROM=T] [TO=T]: the frames captured
// whose start bit falls in the window, in order.
struct UartExpect {
    int line = 0;
    std::string text;
    std::vector<BusWord> bytes;
    Picoseconds from = 0, to = kEndOfTime;
};

// .uartport NAME TX=NET RX=NET [BAUD=9600] [BITS=8] [PARITY=N|E|O] [STOP=1|2]
// TX is the line the bench sends on (the part's receive pin), RX the line
// it captures (the part's transmit pin); either may be left out.
struct UartPortLine {
    int line = 0;
    std::string name;
    std::string tx, rx;
    double baud = 9600;
    int bits = 8;
    int parity = 0;                  // 0 none, 1 odd, 2 even
    int stopBits = 1;
    std::vector<UartSend> sends;
    std::vector<UartExpect> expects;
};

}  // namespace velmo::testbench
