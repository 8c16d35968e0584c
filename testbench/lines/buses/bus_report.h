// Where the bus masters send their transaction log and check results, and
// the text forms both use: bytes and words as bracketed hex lists, the
// way a bench line writes them, so a logged transaction can be pasted into
// a bench as its expectation.
#pragma once

#include <string>
#include <vector>

#include "testbench/lines/buses/bus_lines.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class BusReport {
public:
    virtual ~BusReport() = default;
    // A transaction begins: its line, at `at`, follows with busLog when it
    // ends, so that later lines wait for it.
    virtual void busOpen(Picoseconds at, const std::string& master) = 0;
    // What began came to nothing (a glitch, not a start bit): no line follows.
    virtual void busIdle(const std::string& master) = 0;
    // One transaction, at the time it began (START, select, start bit).
    virtual void busLog(Picoseconds at, const std::string& master, const std::string& text) = 0;
    // The outcome of the transaction of bench line `line`, which set
    // expectations for it: what was expected and what happened, in the
    // log's words.
    virtual void busCheck(int line, bool passed, const std::string& expected, const std::string& actual,
                          Picoseconds at) = 0;
};

// [00 12 xx], each word with `digits` hex digits (upper case); a UART
// fault follows its byte: [55!parity 00!framing].
std::string hexList(const std::vector<BusWord>& words, int digits = 2);
// Hex digits for a word of `bits` bits.
int hexDigits(int bits);
// "Hi\r\n" when every byte is printable or \r \n \t and none is at fault,
// else the hex list, every word of `bits` bits with the same number of
// digits ([001 006 1FF] for 9 bits).
std::string textOrHex(const std::vector<BusWord>& bytes, int bits);
// Does `actual` match `expected`, with xx (-1) matching any value?
bool wordsMatch(const std::vector<BusWord>& expected, const std::vector<BusWord>& actual);

}  // namespace velmo::testbench
