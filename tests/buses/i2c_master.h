// A bit-level I2C master on a wired-AND SDA line. SDA is low when either
// the master or the part pulls it low; the part pulls with drive code 0 and
// lets go with code 4. A change of the line that the part's own drive
// causes reaches the part as an input change, as it would in the simulator.
#pragma once

#include <string>
#include <vector>

#include "tests/buses/bus_part.h"

namespace velmo::testing {

class I2cMaster {
public:
    explicit I2cMaster(BusPart& part, double bitTime = 10e-6) : part_(part), quarter_(bitTime / 4) {}

    static PinLevels idleLevels() { return {{"SDA", 1}, {"SCL", 1}}; }

    // START, or a repeated START when SCL is low inside a transfer.
    void start() {
        if (scl_ == 0) {
            sda(1);
            scl(1);
        }
        sda(0);
        scl(0);
    }

    void stop() {
        sda(0);
        scl(1);
        sda(1);
    }

    // Sends one byte, most significant bit first; true when the part
    // acknowledged it.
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

    int line() const { return masterSda_ && partSda_ ? 1 : 0; }

private:
    // Puts `bit` on SDA while SCL is low, clocks it and returns the line
    // level the receiver sampled at the rising edge.
    int clockBit(int bit) {
        sda(bit);
        scl(1);
        const int sampled = line();
        scl(0);
        return sampled;
    }

    void sda(int level) {
        masterSda_ = level;
        settleLine();
    }

    void scl(int level) {
        scl_ = level;
        part_.change(quarter_, "SCL", level);
        settleLine();
    }

    // Brings the SDA pin to the wired level, following the part's drives
    // until the line stops changing.
    void settleLine() {
        for (;;) {
            followPartDrives();
            if (part_.level("SDA") == line()) return;
            part_.change(quarter_, "SDA", line());
        }
    }

    void followPartDrives() {
        const auto& drives = part_.tl.host.drives;
        for (; seen_ < drives.size(); ++seen_) {
            if (drives[seen_].pin == part_.pin("SDA")) partSda_ = drives[seen_].code == 0 ? 0 : 1;
        }
    }

    BusPart& part_;
    double quarter_;
    int masterSda_ = 1;
    int partSda_ = 1;
    int scl_ = 1;
    size_t seen_ = 0;
};

}  // namespace velmo::testing
