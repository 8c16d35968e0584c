// The part as an I2C slave, driven by a bit-level master on a wired SDA line.
#include <gtest/gtest.h>

#include <algorithm>

#include "interpreter/runtime.h"
#include "tests/buses/i2c_master.h"
#include "tests/support/engine_internals.h"

namespace velmo::testing {
namespace {

// Logs every bus event with the bus variables it comes with.
const char* const kRegisterPart = R"(
PIN SDA, SCL
INT REG[4]
I2C SDA, SCL ADDRESS $50 REGISTERS REG
ON EVENT EI_I2CSTART
  PRINT "start "; I2CRW; " "; I2CREG
ENDON
ON EVENT EI_I2CWRITE
  PRINT "write "; I2CREG; " "; I2CDATA
ENDON
ON EVENT EI_I2CREAD
  PRINT "read "; I2CREG; " "; I2CDATA
ENDON
ON EVENT EI_I2CSTOP
  PRINT "stop"
ENDON
)";

std::vector<double> registers(const BusPart& part) {
    const Runtime& rt = runtimeOf(part.tl.engine);
    std::vector<double> values;
    const Variable& reg = rt.program.variables[rt.program.names.at("REG")];
    for (int32_t k = 0; k < reg.cellCount(); ++k) values.push_back(rt.cellOf(reg, k).number);
    return values;
}

TEST(I2cSlave, WritesFillRegistersAcrossTheWrapAndAReadGoesOnFromThePointer) {
    BusPart part(kRegisterPart, I2cMaster::idleLevels());
    I2cMaster master(part);

    master.start();
    EXPECT_TRUE(master.address(0x50, false));
    for (int byte : {0x02, 0xAA, 0xBB, 0xCC}) EXPECT_TRUE(master.writeByte(byte)) << byte;
    master.stop();
    EXPECT_EQ(registers(part), (std::vector<double>{0xCC, 0, 0xAA, 0xBB}));

    master.start();
    EXPECT_TRUE(master.address(0x50, true));
    std::vector<int> read;
    for (int i = 0; i < 4; ++i) read.push_back(master.readByte(i < 3));
    master.stop();
    EXPECT_EQ(read, (std::vector<int>{0, 0xAA, 0xBB, 0xCC}));

    EXPECT_EQ(part.log(), (Lines{"start 0 0", "write 2 170", "write 3 187", "write 0 204", "stop",
                                 "start 1 1", "read 1 0", "read 2 170", "read 3 187", "read 0 204", "stop"}));
}

TEST(I2cSlave, RegisterAddressThenRepeatedStartReadsThatRegister) {
    BusPart part(kRegisterPart + std::string("ON BOOT\n  REG[3] = $81\nENDON\n"), I2cMaster::idleLevels());
    I2cMaster master(part);

    master.start();
    EXPECT_TRUE(master.address(0x50, false));
    EXPECT_TRUE(master.writeByte(0x07));  // wraps to register 3
    master.start();
    EXPECT_TRUE(master.address(0x50, true));
    EXPECT_EQ(master.readByte(false), 0x81);
    master.stop();

    // The register byte raises no write event; the repeated START raises no stop.
    EXPECT_EQ(part.log(), (Lines{"start 0 0", "start 1 3", "read 3 129", "stop"}));
}

TEST(I2cSlave, ForeignAddressIsIgnoredUntilStop) {
    BusPart part(kRegisterPart, I2cMaster::idleLevels());
    I2cMaster master(part);

    master.start();
    EXPECT_FALSE(master.address(0x51, false));
    EXPECT_FALSE(master.writeByte(0x00));
    EXPECT_FALSE(master.writeByte(0x5A));
    master.stop();
    EXPECT_EQ(part.log(), Lines{});
    EXPECT_EQ(registers(part), (std::vector<double>{0, 0, 0, 0}));
    // Only the boot release and the release at STOP: the part never pulled SDA.
    const auto codes = part.drivesOf("SDA");
    EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](int c) { return c == 4; }));

    master.start();
    EXPECT_TRUE(master.address(0x50, false));
    master.stop();
    EXPECT_EQ(part.log(), (Lines{"start 0 0", "stop"}));
}

TEST(I2cSlave, MasterNotAcknowledgingEndsTheReadAndItsStopStillEndsTheTransfer) {
    // No REGISTERS: the read handler supplies every byte.
    BusPart part(R"(
PIN SDA, SCL
INT N
I2C SDA, SCL ADDRESS $50
ON EVENT EI_I2CREAD
  N = N + 1
  I2CDATA = N * 16
ENDON
ON EVENT EI_I2CWRITE
  PRINT "write "; I2CREG; " "; I2CDATA
ENDON
ON EVENT EI_I2CSTOP
  PRINT "stop after "; N
ENDON
)",
                 I2cMaster::idleLevels());
    I2cMaster master(part);

    master.start();
    EXPECT_TRUE(master.address(0x50, false));
    EXPECT_TRUE(master.writeByte(0x12));
    EXPECT_TRUE(master.writeByte(0x34));
    master.stop();

    master.start();
    EXPECT_TRUE(master.address(0x50, true));
    EXPECT_EQ(master.readByte(true), 16);
    EXPECT_EQ(master.readByte(false), 32);
    const size_t drivesAtNack = part.drivesOf("SDA").size();
    // The part lets the line go: whatever the master clocks now reads 1s.
    EXPECT_EQ(master.readByte(false), 0xFF);
    const auto codes = part.drivesOf("SDA");
    EXPECT_TRUE(std::all_of(codes.begin() + drivesAtNack, codes.end(), [](int c) { return c == 4; }));
    master.stop();

    EXPECT_EQ(part.log(), (Lines{"write 0 18", "write 0 52", "stop after 0", "stop after 2"}));
}

TEST(I2cSlave, ReadWithoutRegistersOrHandlerSends255) {
    BusPart part("PIN SDA, SCL\nI2C SDA, SCL ADDRESS $50 + $80\n", I2cMaster::idleLevels());
    I2cMaster master(part);

    master.start();
    EXPECT_TRUE(master.address(0x50, true));  // the address is taken AND $7F
    EXPECT_EQ(master.readByte(false), 0xFF);
    master.stop();
}

}  // namespace
}  // namespace velmo::testing
