// The part as an SPI slave, driven by an SPI master in each clock mode.
#include <gtest/gtest.h>

#include "tests/buses/spi_master.h"

namespace velmo::testing {
namespace {

// Answers 3C to the first word and the received word inverted to every
// later one.
std::string echoPart(const std::string& options) {
    return "PIN CS, SCK, MOSI, MISO\n"
           "SPI CS, SCK, MOSI, MISO " + options + "\n"
           "ON EVENT EI_SPISTART\n"
           "  SPIOUT = $3C\n"
           "  PRINT \"start\"\n"
           "ENDON\n"
           "ON EVENT EI_SPIDATA\n"
           "  PRINT \"data \"; SPIIN; \" \"; SPICOUNT\n"
           "  SPIOUT = SPIIN ^ $FF\n"
           "ENDON\n"
           "ON EVENT EI_SPISTOP\n"
           "  PRINT \"stop \"; SPICOUNT\n"
           "ENDON\n";
}

// The reply lags one word behind: 0xA5 arrives during the first exchange and its inverse 0x5A
// leaves during the second, whatever the master sends then. 0x3C, 0xA5 and 0x5A read the same in
// either bit order, so it is 0x0F, logged as 15 and not 240, that pins the order.
TEST(SpiSlave, EachModeExchangesWordsMostSignificantBitFirst) {
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE("MODE " + std::to_string(mode));
        BusPart part(echoPart("MODE " + std::to_string(mode)), SpiMaster::idleLevels(mode));
        SpiMaster master(part, mode);

        master.select();
        EXPECT_EQ(master.transfer(0xA5, 8), 0x3C);
        // Checked before the second transfer because `sampled` keeps growing across transfers.
        EXPECT_EQ(master.sampled, (std::vector<int>{0, 0, 1, 1, 1, 1, 0, 0}));
        EXPECT_EQ(master.transfer(0x0F, 8), 0x5A);
        master.deselect();

        EXPECT_EQ(part.log(), (Lines{"start", "data 165 0", "data 15 1", "stop 2"}));
        // Code 2 floats the pin, which the master reads as -1; a deselected part must leave MISO
        // free.
        EXPECT_EQ(part.drivesOf("MISO").back(), 2);
    }
}

TEST(SpiSlave, FirstBitIsDrivenAtSelectOnlyWhenTheLeadingEdgeSamples) {
    // In mode 0 the master samples before it has moved the clock at all, so the bit must be out at
    // select. In mode 3 the leading edge comes first and the bit may follow it.
    for (int mode : {0, 3}) {
        SCOPED_TRACE("MODE " + std::to_string(mode));
        BusPart part(echoPart("MODE " + std::to_string(mode)), SpiMaster::idleLevels(mode));
        SpiMaster master(part, mode);
        const size_t bootDrives = part.drivesOf("MISO").size();  // the boot floats it
        master.select();
        EXPECT_EQ(part.drivesOf("MISO").size() - bootDrives, mode == 0 ? 1u : 0u);
    }
}

TEST(SpiSlave, DeselectInMidWordDropsThePartialWord) {
    BusPart part(echoPart("MODE 0"), SpiMaster::idleLevels(0));
    SpiMaster master(part, 0);

    master.select();
    // Half a word raises no data event and leaves SPICOUNT at 0. Had these four bits survived the
    // deselect, the next word would end after four clocks instead of arriving whole as 129.
    master.transfer(0xA, 4);
    master.deselect();
    EXPECT_EQ(part.drivesOf("MISO").back(), 2);

    master.select();
    EXPECT_EQ(master.transfer(0x81, 8), 0x3C);
    master.deselect();
    EXPECT_EQ(part.log(), (Lines{"start", "stop 0", "start", "data 129 0", "stop 1"}));
}

TEST(SpiSlave, LsbFirstSixteenBitWords) {
    BusPart part(R"(
PIN CS, SCK, MOSI, MISO
SPI CS, SCK, MOSI, MISO MODE 1 BITS 16 LSBFIRST
ON EVENT EI_SPISTART
  SPIOUT = $BEEF
ENDON
ON EVENT EI_SPIDATA
  PRINT SPIIN
ENDON
)",
                 SpiMaster::idleLevels(1));
    SpiMaster master(part, 1, true);

    master.select();
    EXPECT_EQ(master.transfer(0x1234, 16), 0xBEEF);
    // The first bit out is bit 0 of SPIOUT.
    EXPECT_EQ(master.sampled.front(), 1);
    master.deselect();
    EXPECT_EQ(part.log(), Lines{"4660"});
}

TEST(SpiSlave, ThirtyTwoBitWordsKeepTheirTopBit) {
    BusPart part(R"(
PIN CS, SCK, MOSI, MISO
SPI CS, SCK, MOSI, MISO BITS 32
ON EVENT EI_SPISTART
  SPIOUT = -1
ENDON
ON EVENT EI_SPIDATA
  PRINT SPIIN
ENDON
)",
                 SpiMaster::idleLevels(0));
    SpiMaster master(part, 0);

    master.select();
    // SPIOUT = -1 goes out as 32 ones, and the incoming word is printed as 2147483649, not as a
    // negative number.
    EXPECT_EQ(master.transfer(0x80000001, 32), 0xFFFFFFFF);
    master.deselect();
    EXPECT_EQ(part.log(), Lines{"2147483649"});
}

TEST(SpiSlave, ClockEdgeInTheSameChangeAsSelectIsNotSampled) {
    BusPart part(echoPart("MODE 0"), SpiMaster::idleLevels(0));
    // Goes straight to the timeline because `change` moves a single pin, and here CS, SCK and MOSI
    // must move in one step.
    part.tl.input(part.now() + 1e-6, {{"CS", 0}, {"SCK", 1}, {"MOSI", 1}});
    // Returns the clock to its idle level, from which `transfer` starts.
    part.change(1e-6, "SCK", 0);
    SpiMaster master(part, 0);
    // Seven ones: if the edge at select had counted, the word would be complete here as 255. The
    // eighth bit, a 0, makes it 254.
    master.transfer(0x7F, 7);
    EXPECT_EQ(part.log(), Lines{"start"});
    master.transfer(0, 1);
    EXPECT_EQ(part.log(), (Lines{"start", "data 254 0"}));
}

TEST(SpiSlave, ClockWhileDeselectedIsIgnored) {
    BusPart part(echoPart("MODE 0"), SpiMaster::idleLevels(0));
    SpiMaster master(part, 0);

    master.transfer(0xFF, 8);
    EXPECT_EQ(part.log(), Lines{});
    // The single 2 is the boot's release of MISO.
    EXPECT_EQ(part.drivesOf("MISO"), std::vector<int>{2});
}

}  // namespace
}  // namespace velmo::testing
