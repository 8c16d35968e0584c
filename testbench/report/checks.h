// What a bench's checks are to the run: each one watches or samples the
// circuit while it runs and gives its verdict afterwards, with what it
// expected and what it saw. The kinds of check are units of their own
// (testbench/lines/checks/); what they share in judging is here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

// One line a part wrote to the simulation log (or warned, or reported as an
// error), with its time.
struct LogEntry {
    Picoseconds time;
    std::string part;
    std::string text;
};

struct CheckVerdict {
    bool passed = false;
    std::string what;       // e.g. "q at 100ns"
    std::string expected;   // only when failed
    std::string actual;
};

// A net or a bus as a check reads it: nets most significant first.
struct CheckTarget {
    std::string name;
    std::vector<NetId> nets;
};

class BenchCheck {
public:
    virtual ~BenchCheck() = default;
    // `reached`: the time the run got to (the stop time, or earlier when it
    // could not go on).
    virtual CheckVerdict verdict(Picoseconds reached) const = 0;
    // A check that reads the log hears each line as it is written; the run
    // keeps no lines of its own.
    virtual bool readsLog() const { return false; }
    virtual void logged(const LogEntry&) {}
    int line = 0;
};

// The levels of `nets` now, most significant first.
LevelValue levelsOf(const Kernel& kernel, const std::vector<NetId>& nets);
// Whether `actual` is `expected` on `width` nets, an x or z expected
// wanting that bit x or z.
bool sameValue(const LevelValue& expected, const LevelValue& actual, size_t width);
// " (driven by A and B)" for the first undefined net among `nets`: who
// fights over it. Nothing for a floating net, which nobody drives.
std::string driversOfUndefined(const Kernel& kernel, const std::vector<NetId>& nets);
// "from 0s to 1us"
std::string windowText(Picoseconds from, Picoseconds to);

// A value as a check shows it: 0 1 x z for one net; for a bus the number
// in `radix` (10; 16 as 0x with a digit per four nets; 2 as 0b with a digit
// per net), or its bits (most significant first) when any is x or z.
std::string valueText(const LevelValue& value, size_t width, int radix = 10);

}  // namespace velmo::testbench
