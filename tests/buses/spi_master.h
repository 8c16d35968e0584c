// An SPI master for pins CS, SCK, MOSI and MISO. It changes MOSI only
// while the clock does not sample and reads the part's MISO level at each
// sampling edge, in any of the four modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/buses/bus_part.h"

namespace velmo::testing {

class SpiMaster {
public:
    SpiMaster(BusPart& part, int mode, bool lsbFirst = false, double bitTime = 1e-6)
        : part_(part), cpol_(mode >> 1), cpha_(mode & 1), lsbFirst_(lsbFirst), half_(bitTime / 2) {}

    static PinLevels idleLevels(int mode) {
        return {{"CS", 1}, {"SCK", mode >> 1}, {"MOSI", 0}, {"MISO", -1}};
    }

    void select() { change("CS", 0); }
    void deselect() { change("CS", 1); }

    // Clocks `bits` bits of `word` out and returns the word read back.
    int64_t transfer(int64_t word, int bits) {
        int64_t read = 0;
        for (int i = 0; i < bits; ++i) {
            const int position = lsbFirst_ ? i : bits - 1 - i;
            const int bit = static_cast<int>((word >> position) & 1);
            int sampled;
            if (cpha_ == 0) {
                change("MOSI", bit);
                sampled = sampleAndClock(1 - cpol_);
                change("SCK", cpol_);
            } else {
                change("SCK", 1 - cpol_);
                change("MOSI", bit);
                sampled = sampleAndClock(cpol_);
            }
            read |= static_cast<int64_t>(sampled == 1 ? 1 : 0) << position;
        }
        return read;
    }

    // The part's data output as the master saw it at every sampling edge
    // (-1 while floating).
    std::vector<int> sampled;

private:
    int sampleAndClock(int clockLevel) {
        const int miso = misoLevel();
        sampled.push_back(miso);
        change("SCK", clockLevel);
        return miso;
    }

    int misoLevel() const {
        int level = -1;
        for (const auto& d : part_.tl.host.drives) {
            if (d.pin == part_.pin("MISO")) level = d.code == 0 ? 0 : d.code == 1 ? 1 : -1;
        }
        return level;
    }

    void change(const std::string& pin, int level) { part_.change(half_, pin, level); }

    BusPart& part_;
    int cpol_;
    int cpha_;
    bool lsbFirst_;
    double half_;
};

}  // namespace velmo::testing
