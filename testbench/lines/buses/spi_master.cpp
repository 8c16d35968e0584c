/*
 * Plays the listed SPI transfers one after another, driving chip select, clock and MOSI and
 * sampling MISO. Three kinds of wake-up carry a transfer: Select starts it, Edge repeats every
 * half clock period, and Deselect reports it and schedules the next. The word and bit counters are
 * shared by sending and receiving, so both sides always work on the same bit.
 */
#include "testbench/lines/buses/spi_master.h"

#include <algorithm>
#include <cmath>

namespace velmo::testbench {

namespace {

Level levelOf(bool high) { return high ? Level::High : Level::Low; }

}  // namespace

SpiMaster::SpiMaster(Kernel& kernel, const SpiMasterLine& setup, NetId cs, NetId sck, NetId mosi, NetId miso,
                     BusReport& report)
    : setup_(setup), report_(report), miso_(miso) {
    order = setup.line;
    cs_ = kernel.addDriver(cs, setup.name);
    sck_ = kernel.addDriver(sck, setup.name);
    mosi_ = kernel.addDriver(mosi, setup.name);
    // Bit 1 of the mode is the clock's idle level: low in modes 0 and 1, high in modes 2 and 3.
    // Bit 0 decides which edge samples.
    idle_ = levelOf(setup.mode >> 1);
    active_ = levelOf(setup.csActiveHigh);
    // Half a clock period, at least 1 ps so that time advances between edges: 1 MHz gives 500,000
    // ps.
    half_ = std::max<Picoseconds>(1, std::llround(0.5e12 / setup.rate));
    kernel.drive(cs_, Drive::strong(levelOf(!setup.csActiveHigh)), 0);
    kernel.drive(sck_, Drive::strong(idle_), 0);
    kernel.drive(mosi_, Drive::strong(Level::Low), 0);
    if (!setup.transfers.empty()) kernel.wakeAt(setup.transfers.front().at, this, Select);
}

void SpiMaster::wake(Kernel& kernel, int64_t tag) {
    switch (tag) {
    case Select:
        select(kernel);
        break;
    case Edge:
        edge(kernel);
        break;
    case Deselect:
        deselect(kernel);
        break;
    }
}

void SpiMaster::select(Kernel& kernel) {
    startedAt_ = kernel.now();
    report_.busOpen(startedAt_, setup_.name);
    kernel.drive(cs_, Drive::strong(active_), kernel.now());
    word_ = 0;
    bit_ = 0;
    leading_ = true;
    received_ = 0;
    receivedValid_ = true;
    got_.clear();
    // In modes 0 and 2 the first clock edge already samples, so the first bit must be out half a
    // period before it. The transfer needs at least one MOSI word, as word 0 is sent without a
    // check.
    if ((setup_.mode & 1) == 0) putMosi(kernel);
    kernel.wakeAt(kernel.now() + half_, this, Edge);
}

void SpiMaster::edge(Kernel& kernel) {
    const SpiTransfer& t = setup_.transfers[transfer_];
    const bool cpha = (setup_.mode & 1) != 0;
    const Picoseconds next = kernel.now() + half_;
    // The leading edge leaves the idle level and the trailing edge returns to it. One of them
    // samples MISO and the other changes MOSI, as the phase bit says.
    if (leading_) {
        kernel.drive(sck_, Drive::strong(idle_ == Level::Low ? Level::High : Level::Low), kernel.now());
        if (cpha) {
            putMosi(kernel);
        } else {
            sampleMiso(kernel);
        }
        leading_ = false;
        kernel.wakeAt(next, this, Edge);
        return;
    }
    kernel.drive(sck_, Drive::strong(idle_), kernel.now());
    if (cpha) sampleMiso(kernel);
    leading_ = true;
    if (++bit_ == setup_.bits) {
        // A single MISO bit that is neither high nor low makes the whole word -1, which is logged
        // as xx.
        got_.push_back({receivedValid_ ? received_ : -1});
        received_ = 0;
        receivedValid_ = true;
        bit_ = 0;
        if (++word_ == t.mosi.size()) {
            // Chip select stays active for half a period after the last edge. Returning here also
            // keeps putMosi() from reading past the last word.
            kernel.wakeAt(next, this, Deselect);
            return;
        }
    }
    if (!cpha) putMosi(kernel);
    kernel.wakeAt(next, this, Edge);
}

void SpiMaster::deselect(Kernel& kernel) {
    const SpiTransfer& t = setup_.transfers[transfer_];
    kernel.drive(cs_, Drive::strong(active_ == Level::Low ? Level::High : Level::Low), kernel.now());
    const int digits = hexDigits(setup_.bits);
    std::string text = "mosi " + hexList(t.mosi, digits) + " miso " + hexList(got_, digits);
    report_.busLog(startedAt_, setup_.name, text);
    // A transfer without MISO expectations is logged but not checked.
    if (!t.miso.empty()) {
        report_.busCheck(t.line, wordsMatch(t.miso, got_),
                         "mosi " + hexList(t.mosi, digits) + " miso " + hexList(t.miso, digits), text, startedAt_);
    }
    if (++transfer_ < setup_.transfers.size()) {
        // Chip select stays inactive for at least half a period, even when the next transfer is
        // already due.
        kernel.wakeAt(std::max(kernel.now() + half_, setup_.transfers[transfer_].at), this, Select);
    }
}

// Sends the current bit of the current word, so word_ and bit_ must already point at it.
// sampleMiso() uses the same position(), which gives both directions one bit order.
void SpiMaster::putMosi(Kernel& kernel) {
    const int64_t word = setup_.transfers[transfer_].mosi[word_].value;
    const bool high = ((word >> position(bit_)) & 1) != 0;
    kernel.drive(mosi_, Drive::strong(levelOf(high)), kernel.now());
}

// The level MISO had up to this instant: the part's reaction to the edge
// being made now comes only in a later delta.
void SpiMaster::sampleMiso(Kernel& kernel) {
    const Level level = kernel.level(miso_);
    if (level == Level::High) {
        received_ |= int64_t{1} << position(bit_);
    } else if (level != Level::Low) {
        receivedValid_ = false;
    }
}

}  // namespace velmo::testbench
