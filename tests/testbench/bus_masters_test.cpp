// The bench's bus masters against parts' I2C, SPI and UART engines: the
// transactions a bench line asks for, the log lines and check results the
// run prints, and the message every mistake in a master's line gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testbench/bench_fixture.h"

namespace velmo::testing {
namespace {

using BusMasters = BenchTest;

const char* const kRegisterPart =
    "PIN SDA, SCL\n"
    "INT REG[4]\n"
    "I2C SDA, SCL ADDRESS $50 REGISTERS REG\n";

const char* const kI2cBench =
    ".tran 2m\n"
    "XU1 s.velmo SDA=sda SCL=scl\n"
    ".pullup sda scl\n"
    ".i2cmaster m sda scl RATE=100k\n";

TEST_F(BusMasters, I2cWritesReadsWithRepeatedStartAndSeesNacks) {
    // At 100 kHz a byte and its ACK take 90 us.
    const Run r = run(kRegisterPart, std::string(kI2cBench) +
                                         ".i2c m 10u write 0x50 [01 AA BB]\n"
                                         ".i2c m 400u write 0x50 [01] read 0x50 [AA BB xx]\n"
                                         ".i2c m 1m read 0x50 3 ack ack ack\n"
                                         ".i2c m 1.5m read 0x50 [AA]\n"
                                         ".i2c m 1.7m write 0x51 [01] nack\n"
                                         ".i2c m 1.85m write 0x51 [01]\n");
    EXPECT_EQ(r.out,
              "10us: m: write 0x50 [01 AA BB] ack ack ack ack\n"
              "400us: m: write 0x50 [01] ack ack, read 0x50 [AA BB 00]\n"
              // Acknowledging the last byte leaves the part sending the
              // next one, REG[3] = 00, which holds SDA low where STOP is
              // due; the part lets SDA go for the ACK after 8 more clocks.
              "1ms: m: read 0x50 [00 AA BB], error: SDA held low where the master makes a STOP; 8 clocks freed it\n"
              "1.5ms: m: read 0x50 [00]\n"
              "1.7ms: m: write 0x51 nack\n"
              "1.85ms: m: write 0x51 nack\n"
              "b.cir:5: pass: .i2c m 10u write 0x50 [01 AA BB]\n"
              "b.cir:6: pass: .i2c m 400u write 0x50 [01] read 0x50 [AA BB xx]\n"
              "b.cir:7: FAIL: .i2c m 1m read 0x50 3 ack ack ack: expected read 0x50 [xx xx xx], got read 0x50 "
              "[00 AA BB], error: SDA held low where the master makes a STOP; 8 clocks freed it at 1ms\n"
              "b.cir:8: FAIL: .i2c m 1.5m read 0x50 [AA]: expected read 0x50 [AA], got read 0x50 [00] at 1.5ms\n"
              "b.cir:9: pass: .i2c m 1.7m write 0x51 [01] nack\n"
              "b.cir:10: FAIL: .i2c m 1.85m write 0x51 [01]: expected write 0x51 [01] ack ack, got write 0x51 nack "
              "at 1.85ms\n"
              "3 passed, 3 failed\n");
    EXPECT_EQ(r.exitCode, 1);
}

// A part that still sends where the STOP is due: the recovery that frees
// the bus is an error, unless the line expects it.
TEST_F(BusMasters, I2cRecoveryCanBeExpected) {
    const Run r = run(kRegisterPart, std::string(kI2cBench) +
                                         ".i2c m 10u write 0x50 [01 AA BB]\n"
                                         ".i2c m 400u write 0x50 [01] read 0x50 [AA BB xx]\n"
                                         ".i2c m 1m read 0x50 3 ack ack ack recovers\n"
                                         ".i2c m 1.5m read 0x50 [00] RECOVERS\n");
    EXPECT_EQ(r.out,
              "10us: m: write 0x50 [01 AA BB] ack ack ack ack\n"
              "400us: m: write 0x50 [01] ack ack, read 0x50 [AA BB 00]\n"
              "1ms: m: read 0x50 [00 AA BB], error: SDA held low where the master makes a STOP; 8 clocks freed it\n"
              "1.5ms: m: read 0x50 [00]\n"
              "b.cir:5: pass: .i2c m 10u write 0x50 [01 AA BB]\n"
              "b.cir:6: pass: .i2c m 400u write 0x50 [01] read 0x50 [AA BB xx]\n"
              "b.cir:7: pass: .i2c m 1m read 0x50 3 ack ack ack recovers\n"
              "b.cir:8: FAIL: .i2c m 1.5m read 0x50 [00] RECOVERS: expected read 0x50 [00], then SDA held low where "
              "the STOP is due, and clocks that free it, got read 0x50 [00] at 1.5ms\n"
              "3 passed, 1 failed\n");
}

// A master's line comes when its transaction ends, but shows where it
// began: what the part logs meanwhile waits, so the run reads in time order.
TEST_F(BusMasters, LinesOfARunComeInTimeOrder) {
    const Run r = run(std::string(kRegisterPart) + "ON EVENT EI_BOOT\n CALLBACK AT 50u\nENDON\nON EVENT EI_CALLBACK\n PRINT \"mid\"\nENDON\n",
                      std::string(kI2cBench) + ".i2c m 10u write 0x50 [01 AA BB]\n.i2c m 400u write 0x50 [01]\n");
    EXPECT_EQ(r.out,
              "10us: m: write 0x50 [01 AA BB] ack ack ack ack\n"
              "50us: XU1: mid\n"
              "400us: m: write 0x50 [01] ack ack\n"
              "b.cir:5: pass: .i2c m 10u write 0x50 [01 AA BB]\n"
              "b.cir:6: pass: .i2c m 400u write 0x50 [01]\n"
              "2 passed, 0 failed\n");
}

// A read of N bytes expects N bytes of any value; past 16 it says how many
// instead of listing them.
TEST_F(BusMasters, I2cReadOfACountExpectsThatManyBytes) {
    const Run r = run(kRegisterPart, std::string(kI2cBench) +
                                         ".i2c m 10u read 0x50 17\n"
                                         ".i2c m 1.7m read 0x51 17\n"
                                         ".i2c m 1.85m read 0x51 2\n");
    EXPECT_EQ(r.out,
              "10us: m: read 0x50 [00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00]\n"
              "1.7ms: m: read 0x51 nack\n"
              "1.85ms: m: read 0x51 nack\n"
              "b.cir:5: pass: .i2c m 10u read 0x50 17\n"
              "b.cir:6: FAIL: .i2c m 1.7m read 0x51 17: expected read 0x51 [17 bytes], got read 0x51 nack at 1.7ms\n"
              "b.cir:7: FAIL: .i2c m 1.85m read 0x51 2: expected read 0x51 [xx xx], got read 0x51 nack at 1.85ms\n"
              "1 passed, 2 failed\n");
}

// On a read the part holds SCL low for 30 us from the falling edge that
// ends the address byte; the master's own low half is 5 us. (The part's
// 30u is 29.999999 us: delays are cut to whole picoseconds.)
TEST_F(BusMasters, I2cWaitsForAStretchedClock) {
    const Run r = run(std::string(kRegisterPart) +
                          "ON EVENT EI_I2CSTART\n"
                          "  IF I2CRW THEN SCL = SLO : SCL = FLT AFTER 30u\n"
                          "ENDON\n",
                      std::string(kI2cBench) +
                          ".i2c m 10u write 0x50 [02 5A]\n"
                          ".i2c m 500u write 0x50 [02] read 0x50 [5A]\n");
    EXPECT_EQ(r.out,
              "10us: m: write 0x50 [02 5A] ack ack ack\n"
              "500us: m: write 0x50 [02] ack ack, read 0x50 [5A] (SCL stretched 24.999999us)\n"
              "b.cir:5: pass: .i2c m 10u write 0x50 [02 5A]\n"
              "b.cir:6: pass: .i2c m 500u write 0x50 [02] read 0x50 [5A]\n"
              "2 passed, 0 failed\n");
}

// What the master does when the bus is not as it should be.
TEST_F(BusMasters, I2cEndsATransactionOnABusFault) {
    struct Case {
        const char* script;   // added to the register part
        const char* bench;    // added to the bench, before the transaction
        const char* log;
    };
    const Case cases[] = {
        {"", ".i2cmaster n sda2 scl2\n",   // no pull-ups on these
         "10us: n: error: SDA and SCL were not both high for 1ms (no pull-up, or a part holds one low)\n"},
        {"ON EVENT EI_I2CSTART\n SCL = SLO\nENDON\n", "",
         "10us: m: write 0x50, error: SCL stayed low for 1ms after the master let it go (held by a part, or no "
         "pull-up)\n"},
        // SDA pulled low 2 us after the ACK clock ends, before SCL rises
        // for the first data bit, which is a 1.
        {"ON EVENT EI_I2CSTART\n SDA = SLO AFTER 12u\n SDA = FLT AFTER 40u\nENDON\n", "",
         "10us: m: write 0x50 [] ack, error: SDA pulled low while the master sent a 1\n"},
    };
    for (const Case& c : cases) {
        const std::string master = std::string(c.bench).empty() ? "m" : "n";
        const Run r = run(std::string(kRegisterPart) + c.script,
                          std::string(kI2cBench) + c.bench + ".i2c " + master + " 10u write 0x50 [FF]\n");
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.log) << c.script << c.bench;
        EXPECT_EQ(r.exitCode, 1);
    }
}

// A part that sends back each word it gets, behind a first word of its own.
std::string loopback(int mode, int bits, bool lsbFirst) {
    return "PIN CS, SCK, MOSI, MISO\n"
           "SPI CS, SCK, MOSI, MISO MODE " + std::to_string(mode) + " BITS " + std::to_string(bits) +
           (lsbFirst ? " LSBFIRST" : "") + "\n"
           "ON EVENT EI_SPISTART\n SPIOUT = 6\nENDON\n"
           "ON EVENT EI_SPIDATA\n SPIOUT = SPIIN\nENDON\n";
}

TEST_F(BusMasters, SpiInEveryModeWordWidthAndOrder) {
    struct Case {
        int mode, bits;
        const char* order;
        const char* words;
        const char* miso;
    };
    const Case cases[] = {
        {0, 8, "MSB", "[A5 3C]", "[06 A5]"},
        {1, 8, "LSB", "[A5 3C]", "[06 A5]"},
        {2, 12, "MSB", "[ABC 123 FFF]", "[006 ABC 123]"},
        {3, 12, "LSB", "[ABC 001]", "[006 ABC]"},
        {0, 1, "MSB", "[1 0 1]", "[0 1 0]"},   // 6 is 110: one bit leaves its 0
        {3, 32, "MSB", "[89ABCDEF 01234567]", "[00000006 89ABCDEF]"},
    };
    for (const Case& c : cases) {
        const std::string bench = ".tran 200u\n"
                                  "XU1 s.velmo CS=cs SCK=sck MOSI=mosi MISO=miso\n"
                                  ".spimaster m cs sck mosi miso MODE=" + std::to_string(c.mode) +
                                  " BITS=" + std::to_string(c.bits) + " ORDER=" + c.order + " RATE=1MEG\n"
                                  ".spi m 10u mosi " + c.words + " miso " + c.miso + "\n";
        const Run r = run(loopback(c.mode, c.bits, std::string(c.order) == "LSB"), bench);
        EXPECT_EQ(r.out, std::string("10us: m: mosi ") + c.words + " miso " + c.miso + "\n" +
                             "b.cir:4: pass: .spi m 10u mosi " + c.words + " miso " + c.miso + "\n" +
                             "1 passed, 0 failed\n")
            << "mode " << c.mode << ", " << c.bits << " bits " << c.order;
    }
}

TEST_F(BusMasters, SpiShowsAFloatingMisoAndAFailedWord) {
    const Run r = run(loopback(0, 8, false),
                      ".tran 100u\n"
                      "XU1 s.velmo CS=cs SCK=sck MOSI=mosi MISO=miso\n"
                      ".spimaster m cs sck mosi miso CS=HIGH\n"   // the part never sees itself selected
                      ".spi m 10u mosi [11] miso [06]\n");
    EXPECT_EQ(r.out,
              "10us: m: mosi [11] miso [xx]\n"
              "b.cir:4: FAIL: .spi m 10u mosi [11] miso [06]: expected mosi [11] miso [06], "
              "got mosi [11] miso [xx] at 10us\n"
              "0 passed, 1 failed\n");
}

// The capture reads the part's frames with its own format: a format that
// differs shows as the faults a real receiver would report.
TEST_F(BusMasters, UartCaptureReportsParityAndFramingErrors) {
    struct Case {
        const char* part;   // the part's UART settings
        const char* port;   // the bench port's
        const char* sent;   // what the part sends
        const char* rx;     // the capture's log
    };
    const Case cases[] = {
        {"", "", "SEND 85, 10", "rx \"U\\n\""},
        {"", "", "SEND 85, 200", "rx [55 C8]"},
        {"PARITY E", "PARITY=E", "SEND \"Hi\"", "rx \"Hi\""},
        // 0x55 has four ones: even parity sends 0, odd expects 1.
        {"PARITY E", "PARITY=O", "SEND 85", "rx [55!parity]"},
        // The stop bit falls where the port wants its parity bit, and the
        // idle line after it is the port's stop bit.
        {"", "PARITY=E", "SEND 85", "rx [55!parity]"},
        // The port reads the part's stop bit as data bit 7.
        {"BITS 7", "", "SEND 0", "rx [80]"},
        {"", "BITS=9", "SEND 85", "rx [155]"},
        // The second frame's start bit is where the port wants a stop bit.
        {"", "BITS=9", "SEND 0, 0", "rx [100!framing]"},
        // A break: TX low for 3 frames is one framing error, not three.
        {"", "", "TX = 0\n TX = 1 AFTER 3m", "rx [00!framing]"},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("PIN TX, RX\nUART TX, RX BAUD 9600 ") + c.part +
                                   "\nON EVENT 1\n " + c.sent + "\nENDON\nON BOOT\n CALLBACK 1 AFTER 10u\nENDON\n";
        const Run r = run(script, std::string(".tran 10m\n"
                                              "XU1 s.velmo TX=txd RX=rxd\n"
                                              ".uartport p RX=txd BAUD=9600 ") + c.port + "\n");
        EXPECT_EQ(r.out.substr(r.out.find(": p: ") + 5), std::string(c.rx) + "\n0 passed, 0 failed\n")
            << c.part << " / " << c.port << " / " << c.sent;
    }
}

TEST_F(BusMasters, UartSendsFaultyFramesAndChecksWhatComesBack) {
    const Run r = run("PIN TX, RX\n"
                      "UART TX, RX BAUD 19200 BITS 7 PARITY O STOP 2\n"
                      "ON EVENT EI_UARTRX\n SEND UARTDATA + 1\nENDON\n",
                      ".tran 20m\n"
                      "XU1 s.velmo TX=txd RX=rxd\n"
                      ".uartport p TX=rxd RX=txd BAUD=19200 BITS=7 PARITY=O STOP=2\n"
                      ".uart p 1m \"a\" [30!parity 40!framing] \"\\x7E\"\n"
                      ".uart p expect \"b1\" [7F] TO=10m\n"
                      ".uart p 10m [7F]\n"
                      ".uart p expect \"b1\\x7F\" FROM=1m\n");
    // A 7O2 frame is 11 bits of 52.08 us. The part answers a character
    // when it has sampled the stop bit, 9.5 bits after the start bit; it
    // takes the frame with a wrong parity bit (it does not check parity)
    // and drops the one with a low stop bit. The answers to a and 0 are
    // one burst; the answer to 7E (7F) comes 1.5 frames after 1's end.
    EXPECT_EQ(r.out,
              "1ms: p: tx [61 30!parity 40!framing 7E]\n"
              "1.494791664ms: p: rx \"b1\"\n"
              "3.213541665ms: p: rx [7F]\n"
              "10ms: p: tx [7F]\n"
              "10.49479166ms: p: rx [00]\n"
              "b.cir:5: pass: .uart p expect \"b1\" [7F] TO=10m\n"
              // The time the first frame came, not the window's FROM.
              "b.cir:7: FAIL: .uart p expect \"b1\\x7F\" FROM=1m: expected rx [62 31 7F], got rx [62 31 7F 00] "
              "at 1.494791664ms\n"
              "1 passed, 1 failed\n");
}

// The port's line is high for two bit times before its first frame, so a
// character sent at 0 reaches a part that needs a falling start edge.
TEST_F(BusMasters, UartSendsAtZeroAfterTheLineHasIdled) {
    const Run r = run("PIN TX, RX\nUART TX, RX BAUD 9600\nON EVENT EI_UARTRX\n SEND UARTDATA\nENDON\n",
                      ".tran 5m\n"
                      "XU1 s.velmo TX=txd RX=rxd\n"
                      ".uartport p TX=rxd RX=txd\n"
                      ".uart p 0 \"A\"\n"
                      ".uart p expect \"A\"\n");
    EXPECT_EQ(r.out,
              "208.333333us: p: tx \"A\"\n"
              "1.197916661ms: p: rx \"A\"\n"   // 9.5 bits on, in whole picoseconds
              "b.cir:5: pass: .uart p expect \"A\"\n"
              "1 passed, 0 failed\n");
}

// Every word of a log line has the digits of the widest word: 9 bits, 3.
TEST_F(BusMasters, UartWordsOfNineBitsShowInOneWidth) {
    const Run r = run("PIN TX, RX\nUART TX, RX BAUD 9600 BITS 9\nON EVENT EI_UARTRX\n SEND UARTDATA\nENDON\n",
                      ".tran 10m\nXU1 s.velmo TX=txd RX=rxd\n.uartport p TX=rxd RX=txd BITS=9\n"
                      ".uart p 0 [01 06 1FF 04]\n.uart p expect [01 06 1FF 05]\n");
    EXPECT_EQ(r.out,
              "208.333333us: p: tx [001 006 1FF 004]\n"
              "1.302083327ms: p: rx [001 006 1FF 004]\n"
              "b.cir:5: FAIL: .uart p expect [01 06 1FF 05]: expected rx [001 006 1FF 005], got rx [001 006 1FF 004] at "
              "1.302083327ms\n"
              "0 passed, 1 failed\n");
}

// Frames that would end past the end of time are not sent, and those
// before them go out whole: at 1 baud a frame takes 10 s, and the text
// sent 1,000 s before the end of time runs past it.
TEST_F(BusMasters, UartSendsNothingPastTheEndOfTime) {
    const Run r = run("", ".tran 9199999.99\n.pullup t\n.uartport p TX=t BAUD=1\n.uart p 9199999 \"" +
                              std::string(2400, 'U') + "\"\n.check edges t falling 1 from 9199999 to 9199999.5\n");
    EXPECT_EQ(r.out, "9199999s: p: tx \"" + std::string(2400, 'U') +
                         "\"\nb.cir:5: pass: falling edges of t from 9199999s to 9199999.5s\n1 passed, 0 failed\n");
}

TEST_F(BusMasters, ATransactionTheRunNeverReachesFails) {
    const Run r = run(kRegisterPart, std::string(kI2cBench) + ".i2c m 1.99m write 0x50 [00]\n");
    EXPECT_EQ(r.out,
              "b.cir:5: FAIL: .i2c m 1.99m write 0x50 [00]: expected the transaction, got none: the run ended at "
              "2ms\n"
              "0 passed, 1 failed\n");
}

TEST_F(BusMasters, EveryMistakeInAMasterLineIsReported) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {".i2c x 0 write 0x50", "no I2C master x (declare it above with .i2cmaster)"},
        {".i2c m 0 send 0x50", "write or read expected, found SEND"},
        {".i2c m 0 write 0x80", "the address is a whole number from 0 to 127, not 0x80"},
        {".i2c m 0 write 0x50 [1G]", "a hex word expected in [...], found '1G'"},
        {".i2c m 0 write 0x50 [100]", "[100] does not fit in 8 bits"},
        {".i2c m 0 write 0x50 [12", "']' expected at the end of the line"},
        {".i2c m 0 write 0x50 [xx]", "xx (any value) is only for expected words"},
        {".i2c m 0 read 0x50 1 recovers write 0x50", "recovers ends the line: the recovery ends the transaction"},
        {".i2c m 0 write 0x50 [12] ack ack ack", "a write takes one ack or nack for the address and each byte"},
        {".i2c m 0 read 0x50 0", "the byte count is a whole number from 1 to 65536, not 0"},
        {".i2c m 0 read 0x50 [12 34] nack", "a read takes one ack or nack per byte read"},
        {".i2c m 0 read 0x50 [12!parity]", "a fault (!PARITY) is only for UART bytes"},
        {".i2cmaster m a b", "a bus master named m is declared above"},
        {".i2cmaster n a b RATE=0", "RATE is 1 to 1G, not 0"},
        {".i2cmaster n a b SPEED=1", "RATE= or TIMEOUT= expected, found SPEED="},
        {".i2cmaster n a b TIMEOUT=1e6", "TIMEOUT is more than 0 and at most 1000s"},
        {".spimaster s a b c d MODE=4", "MODE is a whole number from 0 to 3, not 4"},
        {".spimaster s a b c d BITS=33", "BITS is a whole number from 1 to 32, not 33"},
        {".spimaster s a b c d ORDER=LEFT", "ORDER is MSB or LSB, not LEFT"},
        {".spi m 0 mosi [00]", "no SPI master m (declare it above with .spimaster)"},
        {".uartport u", "a UART port needs TX= or RX=, or both"},
        {".uartport u TX=a PARITY=X", "PARITY is N, E or O, not X"},
        {".uartport u TX=a STOP=3", "STOP is a whole number from 1 to 2, not 3"},
        {".uartport u TX=a BITS=4", "BITS is a whole number from 5 to 9, not 4"},
    };
    for (const Case& c : cases) {
        const Run r = run("", std::string(".tran 1m\n.i2cmaster m sda scl\n") + c.line + "\n");
        EXPECT_EQ(r.out, std::string("b.cir:3: error: ") + c.error + "\n") << c.line;
        EXPECT_EQ(r.exitCode, 2);
    }
    struct PortCase {
        const char* port;
        const char* line;
        const char* error;
    };
    const PortCase portCases[] = {
        {"RX=a", ".uart u 0 \"x\"", "port u has no TX= net to send on"},
        {"TX=a", ".uart u expect \"x\"", "port u has no RX= net to capture"},
        {"TX=a", ".uart u 0 [55!parity]", "!parity on a port without parity"},
        {"TX=a BITS=7", ".uart u 0 [80]", "[80] does not fit in 7 bits"},
        {"TX=a", ".uart u 0", "\"text\" or [hex bytes] expected"},
        {"TX=a", ".uart u 0 []", "\"text\" or [hex bytes] expected"},
        {"RX=a", ".uart u expect \"x\" AT=1m", "FROM= or TO= expected, found AT="},
    };
    for (const PortCase& c : portCases) {
        const Run r = run("", std::string(".tran 1m\n.uartport u ") + c.port + "\n" + c.line + "\n");
        EXPECT_EQ(r.out, std::string("b.cir:3: error: ") + c.error + "\n") << c.line;
    }
}

}  // namespace
}  // namespace velmo::testing
