// The master's side of I2C as steps on SDA and SCL: START, repeated START,
// STOP and bytes, most significant bit first. `Wire` carries the steps to a
// bus and is the base, so its constructor and accessors stay the master's:
// sda(level) and scl(level) set the master's outputs, line() is the SDA
// level the receiver samples.
#pragma once

namespace velmo::testing {

template <class Wire>
class I2cMasterSteps : public Wire {
public:
    using Wire::Wire;

    // START, or a repeated START when SCL is low inside a transfer.
    void start() {
        if (scl_ == 0) {
            this->sda(1);
            clock(1);
        }
        this->sda(0);
        clock(0);
    }

    void stop() {
        this->sda(0);
        clock(1);
        this->sda(1);
    }

    // Sends one byte; true when the receiver acknowledged it.
    bool writeByte(int byte) {
        for (int i = 7; i >= 0; --i) clockBit((byte >> i) & 1);
        return clockBit(1) == 0;
    }

    // Reads one byte and answers with an acknowledge or a not-acknowledge.
    int readByte(bool acknowledge) {
        int byte = 0;
        for (int i = 0; i < 8; ++i) byte = byte * 2 + clockBit(1);
        clockBit(acknowledge ? 0 : 1);
        return byte;
    }

    // Address byte for a write (R/W 0) or a read (R/W 1).
    bool address(int address7, bool read) { return writeByte(address7 << 1 | (read ? 1 : 0)); }

private:
    // Puts `bit` on SDA while SCL is low, clocks it and returns the line
    // level the receiver sampled at the rising edge.
    int clockBit(int bit) {
        this->sda(bit);
        clock(1);
        const int sampled = this->line();
        clock(0);
        return sampled;
    }

    void clock(int level) {
        scl_ = level;
        this->scl(level);
    }

    int scl_ = 1;
};

}  // namespace velmo::testing
