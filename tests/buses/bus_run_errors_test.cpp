// A bus event whose handler fails stops the part with that run's error.
#include <gtest/gtest.h>

#include "tests/buses/i2c_master.h"
#include "tests/buses/spi_master.h"
#include "tests/buses/uart_line.h"

namespace velmo::testing {
namespace {

TEST(BusRunErrors, FailedHandlerOfABusEventIsThePartsError) {
    {
        // ABORT is on the script's fourth line, which the expected message names; adding a line
        // above it changes that number.
        BusPart part("PIN SDA, SCL\nI2C SDA, SCL ADDRESS $50\nON EVENT EI_I2CWRITE\n  ABORT \"i2c\"\nENDON\n",
                     I2cMaster::idleLevels());
        // Without this BusPart's destructor would fail the test, as it expects an empty error when
        // the part goes out of scope.
        part.failureExpected = true;
        I2cMaster master(part);
        master.start();
        master.address(0x50, false);
        // Being addressed does not run the write handler; the error appears only with the first
        // data byte.
        EXPECT_EQ(part.error(), "");
        master.writeByte(0x11);
        EXPECT_EQ(part.error(), "line 4: ABORT i2c");
    }
    {
        BusPart part("PIN CS, SCK, MOSI, MISO\nSPI CS, SCK, MOSI, MISO\nON EVENT EI_SPIDATA\n  ABORT \"spi\"\nENDON\n",
                     SpiMaster::idleLevels(0));
        part.failureExpected = true;
        SpiMaster master(part, 0);
        master.select();
        master.transfer(0x11, 8);
        EXPECT_EQ(part.error(), "line 4: ABORT spi");
    }
    {
        // Both UART lines start at 1, their idle level, so that the start bit is a falling edge.
        BusPart part("PIN TX, RX\nUART TX, RX BAUD 9600\nON EVENT EI_UARTRX\n  ABORT \"uart\"\nENDON\n",
                     {{"TX", 1}, {"RX", 1}});
        part.failureExpected = true;
        uartTransmit(part, UartFormat{}, "u");
        EXPECT_EQ(part.error(), "line 4: ABORT uart");
    }
}

}  // namespace
}  // namespace velmo::testing
