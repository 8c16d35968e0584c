// Writes the run as a VCD file: every net as its resolved level (0 1 x z),
// declared buses as vectors, and each part's pins, under the part's name,
// as the part's own drive on them (z where it drives nothing). Names keep
// their bytes but for blanks (_), and '$' and control characters (\xNN),
// which VCD readers would take as the file's own syntax.
//
// The timescale: the one asked for, else 1 ns, or finer (100, 10, 1 ps)
// when a time written in the bench needs it. GTKWave reads any of them;
// sigrok takes its sample rate from it (1 ns is 1 GHz) and reads x and z
// as 0. A change between two ticks of the timescale is written at the
// earlier tick; how many were is told by roundedChanges().
// Only the last value of a signal at one time is written: changes and
// changes back within the delta cycles of one instant leave no trace.
// Analogue nodes are `real` variables with a value at every accepted
// timepoint that falls on a new tick (GTKWave draws them as analogue
// traces; sigrok skips them); their rounding to the timescale is not
// counted in roundedChanges().
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

struct VcdSignal {
    std::string scope;              // "bench" for nets, else the part's name
    std::string name;               // as the viewer shows it
    std::vector<NetId> nets;        // a net or a bus, most significant first
    DriverId driver = -1;           // a part pin: this driver's own value
    bool real = false;              // an analogue node, a `real` variable set with realChanged
};

class VcdWriter final : public NetWatcher, public DriveObserver {
public:
    VcdWriter(std::FILE* file, Picoseconds timescale, std::vector<VcdSignal> signals, Kernel& kernel);

    // Picks the coarsest of 1ns, 100ps, 10ps and 1ps that shows every time
    // in `times` exactly.
    static Picoseconds chooseTimescale(const std::vector<Picoseconds>& times);
    static std::string timescaleText(Picoseconds timescale);   // "1 ns", "10 ps"
    // True for a timescale a VCD can state: 1, 10 or 100 of ps, ns, us,
    // ms, or 1 s.
    static bool isTimescale(Picoseconds timescale);

    void netChanged(Kernel& kernel, NetId net, Level before) override;
    void driveChanged(Kernel& kernel, DriverId driver, Drive before) override;
    // An analogue signal's value at a timepoint (picoseconds, not before
    // the last change written).
    void realChanged(size_t signal, double value, Picoseconds now);
    // Writes what is left, and the end time.
    void finish(Picoseconds end);
    long roundedChanges() const { return rounded_; }
    bool failed() const { return std::ferror(file_) != 0; }

private:
    void changed(size_t signal, Picoseconds now);
    void flush();
    std::string valueOf(size_t signal) const;
    void writeValue(size_t signal, const std::string& value);

    std::FILE* file_;
    Picoseconds timescale_;
    std::vector<VcdSignal> signals_;
    Kernel& kernel_;
    std::vector<std::string> ids_;
    std::vector<std::string> written_;         // last value written per signal
    std::vector<std::string> pending_;         // value at the pending instant
    std::vector<std::vector<size_t>> ofNet_;   // signals per net
    std::vector<std::vector<size_t>> ofDriver_;
    std::vector<size_t> dirty_;
    std::vector<bool> isDirty_;
    Picoseconds pendingTime_ = 0;              // the instant of `dirty_`
    long long lastTick_ = -1;
    long rounded_ = 0;
};

}  // namespace velmo::testbench
