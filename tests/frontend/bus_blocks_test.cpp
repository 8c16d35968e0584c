/*
 * Compiles short scripts with I2C, SPI and UART statements and checks either the compiler's
 * message or the settings left in the Program. The message tables all run through one
 * parameterised test, where an empty message marks a script that must compile. The settings tests
 * compile valid statements and read the stored pins, options and expressions back through
 * `programOf`. Both kinds put `kPins` in front of the script, so its line count fixes the line
 * numbers in the messages and its pin order fixes the expected pin indices.
 */
#include <string>

#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/frontend/compile_cases.h"
#include "tests/frontend/expr_text.h"
#include "tests/support/engine_internals.h"
#include "velmo/engine.h"

namespace velmo {
namespace {

using testing_support::expectCompileResult;
using testing_support::exprText;
using testing_support::MessageCase;

// Pins and arrays the bus statements below may name.
const char* const kPins =
    "PIN SDA, SCL, CS, SCK, MOSI, MISO, TX, RX, D[8]\n"
    "INT REG[64], X\n"
    "FLOAT FREG[16]\n"
    "STRING SREG[4]\n";

// Holds no state; it exists so that the three tables below can share one test body under the
// prefixes I2c, Spi and Uart.
class BusBlockMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(BusBlockMessages, Result) { expectCompileResult(std::string(kPins) + GetParam().script, GetParam().message); }

// Pins must be declared before the statement that uses them: LATER is refused although its PIN
// follows on the next line. An array such as D and a non-pin such as X get the same message as an
// undeclared name. REGISTERS takes a FLOAT array too, while a scalar, a STRING array, an unknown
// name and a missing one share one message.
INSTANTIATE_TEST_SUITE_P(I2c, BusBlockMessages, testing::Values(
    MessageCase{"I2C SDA, SCL ADDRESS $50", ""},
    MessageCase{"i2c sda, scl address $50 registers freg", ""},
    MessageCase{"I2C SDA, SCL ADDRESS $50\nI2C SDA, SCL ADDRESS $50", "line 6: only one I2C block per part"},
    MessageCase{"I2C SDA SCL ADDRESS 1", "line 5: ',' expected, found 'SCL'"},
    MessageCase{"I2C 1, SCL ADDRESS 1", "line 5: PIN name expected, found '1'"},
    MessageCase{"I2C SDA, LATER ADDRESS 1\nPIN LATER", "line 5: LATER must be declared as a single PIN first (PIN LATER)"},
    MessageCase{"I2C D, SCL ADDRESS 1", "line 5: D must be declared as a single PIN first (PIN D)"},
    MessageCase{"I2C X, SCL ADDRESS 1", "line 5: X must be declared as a single PIN first (PIN X)"},
    MessageCase{"I2C SDA, SCL", "line 5: 'ADDRESS' expected, found end of script"},
    MessageCase{"I2C SDA, SCL ADDRESS", "line 5: expression expected, found end of script"},
    MessageCase{"I2C SDA, SCL ADDRESS $50 REGISTERS X", "line 5: REGISTERS needs an INT array, e.g. INT REG[64]"},
    MessageCase{"I2C SDA, SCL ADDRESS $50 REGISTERS SREG", "line 5: REGISTERS needs an INT array, e.g. INT REG[64]"},
    MessageCase{"I2C SDA, SCL ADDRESS $50 REGISTERS", "line 5: REGISTERS needs an INT array, e.g. INT REG[64]"},
    MessageCase{"I2C SDA, SCL ADDRESS $50 REGISTERS NOPE", "line 5: REGISTERS needs an INT array, e.g. INT REG[64]"}));

// Option values must be constants in range, so a variable or a fraction is refused. 4294967296 is
// 2 to the 32nd and would turn into a valid mode 0 if it were cut to 32 bits before the range
// check; 1e999 is beyond the range of a double. A word that is no option ends the option list,
// which is why `X = 1` is reported as a missing end of statement.
INSTANTIATE_TEST_SUITE_P(Spi, BusBlockMessages, testing::Values(
    MessageCase{"SPI CS, SCK, MOSI, MISO", ""},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE 3 BITS 16 LSBFIRST", ""},
    MessageCase{"SPI CS, SCK, MOSI, MISO\nSPI CS, SCK, MOSI, MISO", "line 6: only one SPI block per part"},
    MessageCase{"SPI CS, SCK, MOSI MISO", "line 5: ',' expected, found 'MISO'"},
    MessageCase{"SPI CS, SCK, MOSI", "line 5: ',' expected, found end of script"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE 4", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE -1", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE X", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE 1.5", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE 4294967296", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE -4294967299", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO MODE 1e999", "line 5: SPI MODE is 0, 1, 2 or 3"},
    MessageCase{"SPI CS, SCK, MOSI, MISO BITS 0", "line 5: SPI BITS is 1 to 32"},
    MessageCase{"SPI CS, SCK, MOSI, MISO BITS 33", "line 5: SPI BITS is 1 to 32"},
    MessageCase{"SPI CS, SCK, MOSI, MISO BITS 1 BITS 32", ""},
    MessageCase{"SPI CS, SCK, MOSI, MISO X = 1", "line 5: end of statement expected, found 'X'"}));

// BAUD takes an expression, so a bad one gets the general expression message, while BITS, PARITY
// and STOP are checked against fixed choices at compile time. 4 and 10 sit just outside the BITS
// range, and the long STOP value does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(Uart, BusBlockMessages, testing::Values(
    MessageCase{"UART TX, RX BAUD 9600", ""},
    MessageCase{"uart tx, rx baud 115200 bits 7 parity e stop 2", ""},
    MessageCase{"UART TX, RX BAUD 9600\nUART TX, RX BAUD 9600", "line 6: only one UART block per part"},
    MessageCase{"UART TX, RX", "line 5: 'BAUD' expected, found end of script"},
    MessageCase{"UART TX, RX BAUD )", "line 5: expression expected, found ')'"},
    MessageCase{"UART TX, RX BAUD 9600 BITS 4", "line 5: UART BITS is 5 to 9"},
    MessageCase{"UART TX, RX BAUD 9600 BITS 10", "line 5: UART BITS is 5 to 9"},
    MessageCase{"UART TX, RX BAUD 9600 BITS -9", "line 5: UART BITS is 5 to 9"},
    MessageCase{"UART TX, RX BAUD 9600 PARITY X", "line 5: PARITY is N, E or O"},
    MessageCase{"UART TX, RX BAUD 9600 PARITY 1", "line 5: PARITY is N, E or O"},
    MessageCase{"UART TX, RX BAUD 9600 STOP 3", "line 5: UART STOP is 1 or 2"},
    MessageCase{"UART TX, RX BAUD 9600 STOP 99999999999999999999", "line 5: UART STOP is 1 or 2"},
    MessageCase{"UART TX, RX BAUD 9600 STOP", "line 5: UART STOP is 1 or 2"}));

TEST(BusBlocks, I2cSettings) {
    Engine engine;
    std::string message;
    // ASSERT rather than EXPECT, so that no settings are read after a failed compile.
    ASSERT_TRUE(engine.compile(std::string(kPins) + "I2C SDA, SCL ADDRESS $50 + 1 REGISTERS REG", message)) << message;
    const Program& rt = programOf(engine);
    EXPECT_TRUE(rt.i2c.declared);
    // Pin indices count the names in the PIN line of `kPins` from 0: SDA 0, SCL 1, CS 2, SCK 3,
    // MOSI 4, MISO 5, TX 6, RX 7.
    EXPECT_EQ(rt.i2c.sdaPin, 0);
    EXPECT_EQ(rt.i2c.sclPin, 1);
    // The address is stored as an unevaluated tree: $50 appears as 80 and the sum is not folded to
    // 81.
    EXPECT_EQ(exprText(rt, rt.i2c.address.get()), "(+ 80 1)");
    EXPECT_EQ(rt.i2c.registers, rt.names.at("REG"));
    EXPECT_FALSE(rt.spi.declared);
    EXPECT_FALSE(rt.uart.declared);
    // A bus statement only fills in settings and adds no code to run.
    EXPECT_TRUE(rt.code.empty());

    // Roles come from the position in the statement, not from the pin names, so SCL in first place
    // makes `sdaPin` 1. Compiling on the same engine also shows that the earlier REGISTERS does
    // not linger: without the clause the index is -1.
    ASSERT_TRUE(engine.compile(std::string(kPins) + "I2C SCL, SDA ADDRESS X", message)) << message;
    EXPECT_EQ(programOf(engine).i2c.sdaPin, 1);
    EXPECT_EQ(programOf(engine).i2c.registers, -1);
}

TEST(BusBlocks, SpiSettings) {
    struct Case { const char* statement; int32_t mode; int32_t bits; bool lsbFirst; };
    // Options may come in any order and be repeated, and the last one wins: `mode 1 MODE 2` gives
    // 2 and `BITS 1 ... BITS 32` gives 32. The first case shows the defaults, mode 0 with 8 bits,
    // highest bit first.
    for (const Case& c : {Case{"SPI CS, SCK, MOSI, MISO", 0, 8, false},
                          Case{"SPI CS, SCK, MOSI, MISO MODE 3 BITS 16 LSBFIRST", 3, 16, true},
                          Case{"SPI CS, SCK, MOSI, MISO lsbfirst BITS 1 mode 1 MODE 2 BITS 32", 2, 32, true},
                          Case{"SPI CS, SCK, MOSI, MISO MODE -0", 0, 8, false}}) {
        Engine engine;
        std::string message;
        ASSERT_TRUE(engine.compile(std::string(kPins) + c.statement, message)) << c.statement << ": " << message;
        const SpiSetup& spi = programOf(engine).spi;
        EXPECT_TRUE(spi.declared);
        EXPECT_EQ(spi.selectPin, 2);
        EXPECT_EQ(spi.clockPin, 3);
        EXPECT_EQ(spi.dataInPin, 4);
        EXPECT_EQ(spi.dataOutPin, 5);
        EXPECT_EQ(spi.mode, c.mode) << c.statement;
        EXPECT_EQ(spi.bits, c.bits) << c.statement;
        EXPECT_EQ(spi.lsbFirst, c.lsbFirst) << c.statement;
    }
}

TEST(BusBlocks, UartSettings) {
    struct Case { const char* statement; int32_t bits; int32_t parity; int32_t stopBits; };
    // Parity is stored as 0 for N, 1 for O and 2 for E. In the third case the later BITS 5 and
    // PARITY N replace the earlier BITS 9 and PARITY O.
    for (const Case& c : {Case{"UART TX, RX BAUD 9600", 8, 0, 1},
                          Case{"UART TX, RX BAUD 115200 BITS 7 PARITY E STOP 2", 7, 2, 2},
                          Case{"UART TX, RX BAUD 9600 PARITY O BITS 9 BITS 5 PARITY N STOP 1", 5, 0, 1},
                          Case{"UART TX, RX BAUD 9600 parity o", 8, 1, 1}}) {
        Engine engine;
        std::string message;
        ASSERT_TRUE(engine.compile(std::string(kPins) + c.statement, message)) << c.statement << ": " << message;
        const Program& rt = programOf(engine);
        EXPECT_TRUE(rt.uart.declared);
        EXPECT_EQ(rt.uart.txPin, 6);
        EXPECT_EQ(rt.uart.rxPin, 7);
        // The rate is kept as an expression, so only its presence is checked here and not a
        // number.
        ASSERT_NE(rt.uart.baud, nullptr);
        EXPECT_EQ(rt.uart.bits, c.bits) << c.statement;
        EXPECT_EQ(rt.uart.parity, c.parity) << c.statement;
        EXPECT_EQ(rt.uart.stopBits, c.stopBits) << c.statement;
    }
}

}  // namespace
}  // namespace velmo
