// The bench's own drivers: stimuli (levels, patterns, pulses, clocks),
// pull-ups and pull-downs, and the CONTROL settings a part's buttons would
// present on its control bus.
#pragma once

#include <memory>
#include <vector>

#include "testbench/file/bench_file.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

// What a stimulus puts on a net for one bit: 1 high, 0 low, x undefined,
// z released, at the stimulus's drive.
Drive stimulusDrive(StimulusDrive drive, Level level);

// A stimulus on `nets` (most significant first): an element that queues
// each change as the one before comes due, so a clock may run for ever
// and a long pattern costs its steps only. Returns the element to keep
// alive.
std::unique_ptr<Element> placeStimulus(Kernel& kernel, const StimulusLine& line, const std::vector<NetId>& nets,
                                       const std::string& owner);

// A weak drive to `level` on the net from time 0.
void placePull(Kernel& kernel, NetId net, Level level, const std::string& owner);

// Bus values of a CONTROL: the code for `value` (the part reads
// MIN + code * (MAX - MIN) / (2^width - 1)), driven on `nets` (bit 0
// first) at the times given.
struct ControlSetting {
    Picoseconds at;
    uint64_t code;
};
uint64_t controlCode(double value, double min, double max, int width);
void placeControl(Kernel& kernel, const std::vector<NetId>& bits, const std::vector<ControlSetting>& settings,
                  const std::string& owner);

}  // namespace velmo::testbench
