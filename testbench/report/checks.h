// The bench's checks: a value at a time, nets that stay defined, a count
// of edges, a log line. Each one watches or samples the circuit while it
// runs and gives its verdict afterwards, with what it expected and what it
// saw.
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

// Each maker registers what the check needs with the kernel.
std::unique_ptr<BenchCheck> makeValueCheck(Kernel& kernel, const CheckLine& line, std::vector<CheckTarget> targets);
std::unique_ptr<BenchCheck> makeDefinedCheck(Kernel& kernel, const CheckLine& line, std::vector<CheckTarget> nets,
                                             Picoseconds stop);
std::unique_ptr<BenchCheck> makeEdgeCheck(Kernel& kernel, const CheckLine& line, CheckTarget net, Picoseconds stop);
std::unique_ptr<BenchCheck> makeLogCheck(const CheckLine& line);

// A value as a check shows it: 0 1 x z for one net; for a bus the number
// in `radix` (10; 16 as 0x with a digit per four nets; 2 as 0b with a digit
// per net), or its bits (most significant first) when any is x or z.
std::string valueText(const LevelValue& value, size_t width, int radix = 10);

}  // namespace velmo::testbench
