// The part's UART: frames received on RX at the bit times, SEND turned into
// timed drives on TX.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "interpreter/runtime.h"
#include "tests/buses/uart_line.h"
#include "tests/support/engine_internals.h"

namespace velmo::testing {
namespace {

// RX has to start high, since a falling edge there is what begins a frame.
const PinLevels kIdle{{"TX", 1}, {"RX", 1}};

// The fixed 9600 matches the default `bitTime` of UartFormat, so a test can use a default format
// as long as `options` adds nothing that changes the frame.
std::string uartPart(const std::string& options, const std::string& body) {
    return "PIN TX, RX\nUART TX, RX BAUD 9600 " + options + "\n" + body;
}

const char* const kPrintReceived = "ON EVENT EI_UARTRX\n  PRINT UARTDATA\nENDON\n";

// Each parity case has one character with parity bit 0 and one with 1. Under E, 3 has two ones and
// gets 0, while 0x7F has seven and gets 1; under O, 7 gets 0 and 0 gets 1.
TEST(UartReceiver, FramesInEachFormatArriveBackToBack) {
    struct Case {
        const char* options;
        UartFormat format;
        std::vector<int> chars;
    };
    // The parity cases send parity bits of 0: a receiver that took the
    // parity bit for the stop bit would drop them as framing errors.
    const Case cases[] = {
        {"", {}, {0x55, 0x00, 0xFF, 'A'}},
        {"BITS 7 PARITY E", {1.0 / 9600, 7, 2, 1}, {3, 0x7F}},
        {"BITS 7 PARITY O", {1.0 / 9600, 7, 1, 1}, {7, 0}},
        {"STOP 2", {1.0 / 9600, 8, 0, 2}, {0x12, 0x34}},
        {"BITS 9 PARITY E", {1.0 / 9600, 9, 2, 1}, {0x1FF, 0x101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        BusPart part(uartPart(c.options, kPrintReceived), kIdle);
        std::vector<std::vector<int>> frames;
        Lines expected;
        for (int ch : c.chars) {
            frames.push_back(uartFrame(c.format, ch));
            expected.push_back(std::to_string(ch));
        }
        // No idle time separates the frames, so the receiver must be ready for a start bit right
        // after the last stop bit. The call also runs one bit time past the final frame, which
        // lets the last character reach the log.
        uartTransmit(part, c.format, frames);
        EXPECT_EQ(part.log(), expected);
    }
}

TEST(UartReceiver, FramingErrorDropsTheCharacterAndWaitsForTheNextStartBit) {
    BusPart part(uartPart("", kPrintReceived), kIdle);
    const UartFormat f;
    // The extra {1, 1} lifts the line for two bit times after the low stop bit; without a high
    // level there would be no falling edge to open the frame of 'B'.
    uartTransmit(part, f, {uartFrame(f, 'A', 0), {1, 1}, uartFrame(f, 'B')});
    EXPECT_EQ(part.log(), Lines{"66"});
}

TEST(UartReceiver, SampleIdsWrapAndStraySamplesAreIgnored) {
    BusPart part(uartPart("", kPrintReceived), kIdle);
    // Set before any traffic, so the very first sample has to wrap the counter; its id is then the
    // bare tag, with 0 in the counter bits.
    partOf(part.tl.engine).buses.uart.callbackCounter = std::numeric_limits<int32_t>::max();
    const UartFormat f;
    uartTransmit(part, f, "Z");
    EXPECT_EQ(part.tl.host.callbacks.front().id, CallbackIds::UartSampleTag);
    std::string error;
    // The frame is over and no sample is awaited. Both calls must still report success and add no
    // character, so the log keeps its single 90.
    EXPECT_TRUE(part.tl.engine.onCallback(part.tl.host, CallbackIds::UartSampleTag | 5, error));
    EXPECT_TRUE(part.tl.engine.onCallback(part.tl.host, CallbackIds::UartSampleTag, error));
    EXPECT_EQ(part.log(), Lines{"90"});
}

struct TxDrive {
    double bitTimes;   // after boot
    int code;
};

// The transmit drives after the boot's idle-high drive, in bit times.
std::vector<TxDrive> transmitDrives(const BusPart& part, double bitTime) {
    std::vector<TxDrive> drives;
    bool boot = true;
    for (const auto& d : part.tl.host.drives) {
        if (d.pin != part.pin("TX")) continue;
        if (boot) {
            EXPECT_EQ(d.code, 1);
            boot = false;
            continue;
        }
        // Host times count from the boot, so the division gives bit times after boot directly.
        drives.push_back({d.time / bitTime, d.code});
    }
    return drives;
}

// Returns void because ASSERT_EQ needs it. A wrong count leaves this helper before the loop can
// index past the shorter list, but the calling test goes on.
void expectDrives(const std::vector<TxDrive>& actual, const std::vector<TxDrive>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].bitTimes, expected[i].bitTimes, 1e-6) << i;
        EXPECT_EQ(actual[i].code, expected[i].code) << i;
    }
}

// 85 is 01010101 in binary. Sent lowest bit first between a 0 start bit and a 1 stop bit it gives
// ten alternating levels, so drive j comes at bit time 2 + j with code j % 2.
TEST(UartTransmitter, SendMakesOneDrivePerLevelChangeStartingTwoBitTimesAfterBoot) {
    BusPart part(uartPart("", "ON BOOT\n  SEND 85\nENDON\n"), kIdle);
    // 10 ms is 96 bit times at 9600 baud, more than the longest transmission in these tests, which
    // ends at bit time 35.
    part.advanceTo(1e-2);
    std::vector<TxDrive> expected;
    for (int j = 0; j < 10; ++j) expected.push_back({2.0 + j, j % 2});
    expectDrives(transmitDrives(part, 1.0 / 9600), expected);
}

// The start bit pulls the line low at 2; the eight ones and the stop bit share one level, so a
// single drive at 3 covers them all.
TEST(UartTransmitter, EqualNeighbouringLevelsNeedNoDrive) {
    BusPart part(uartPart("", "ON BOOT\n  SEND 255\nENDON\n"), kIdle);
    part.advanceTo(1e-2);
    expectDrives(transmitDrives(part, 1.0 / 9600), {{2, 0}, {3, 1}});
}

// With two stop bits a frame lasts 1 + 8 + 2 = 11 bit times, so the start bits fall at 2, 13 and
// 24. Characters of one SEND and of a following SEND queue up alike.
TEST(UartTransmitter, BackToBackCharactersFollowWithoutAGap) {
    BusPart part(uartPart("STOP 2", "ON BOOT\n  SEND 255, 255\n  SEND 255\nENDON\n"), kIdle);
    part.advanceTo(1e-2);
    expectDrives(transmitDrives(part, 1.0 / 9600), {{2, 0}, {3, 1}, {13, 0}, {14, 1}, {24, 0}, {25, 1}});
}

TEST(UartTransmitter, ParityBitMakesTheCountOfOnesEvenOrOdd) {
    for (const char* options : {"BITS 7 PARITY E", "BITS 7 PARITY O"}) {
        SCOPED_TRACE(options);
        BusPart part(uartPart(options, "ON BOOT\n  SEND 3\nENDON\n"), kIdle);
        part.advanceTo(1e-2);
        // 3 has two ones, so even parity adds a 0 and odd parity a 1.
        const int parity = std::string(options).back() == 'E' ? 0 : 1;
        // start, 1 1 0 0 0 0 0, parity, stop
        std::vector<TxDrive> expected{{2, 0}, {3, 1}, {5, 0}};
        // The seven data bits take 3 to 9, parity sits at 10 and stop at 11. An odd parity bit
        // raises the line at 10 and the stop bit then needs no drive; an even one keeps it low
        // until 11.
        if (parity) expected.push_back({10, 1});
        else expected.push_back({11, 1});
        expectDrives(transmitDrives(part, 1.0 / 9600), expected);
    }
}

TEST(UartTransmitter, UnusableBaudKeeps9600) {
    // 0, negative, NaN and infinite rates fall back; a huge finite rate
    // squeezes the frame into an instant but stays well defined.
    for (const char* baud : {"0", "-5", "SQRT(-1)", "EXP(1000)"}) {
        SCOPED_TRACE(baud);
        BusPart part(std::string("PIN TX, RX\nUART TX, RX BAUD ") + baud + "\nON BOOT\n  SEND 255\nENDON\n", kIdle);
        part.advanceTo(1e-2);
        expectDrives(transmitDrives(part, 1.0 / 9600), {{2, 0}, {3, 1}});
    }
    BusPart fast("PIN TX, RX\nUART TX, RX BAUD 1E300\nON BOOT\n  SEND 85\nENDON\n", kIdle);
    fast.advanceTo(1e-2);
    // Bit times are too short here to compare drive times, so only the final idle-high level is
    // checked.
    EXPECT_EQ(fast.drivesOf("TX").back(), 1);
}

TEST(UartLoop, EchoingEveryReceivedByteSendsTheTextBack) {
    BusPart part(uartPart("", "ON EVENT EI_UARTRX\n  SEND UARTDATA\nENDON\n"), kIdle);
    const UartFormat f;
    uartTransmit(part, f, "hello");
    // The echo of the last character starts only once it has been received, so it is still going
    // out here. 20 bit times leave room for its 10-bit frame.
    part.advanceTo(part.now() + 20 * f.bitTime);
    EXPECT_EQ(uartText(uartDecode(part, f)), "hello");
}

}  // namespace
}  // namespace velmo::testing
