// A GTKWave save file (.gtkw) for a VCD the bench wrote, so that
// `gtkwave run.gtkw` opens the waveforms ready to read: the bench's nets
// and buses first, then each part's pins, each group under its name; buses
// as vectors in decimal, analogue nodes as analogue traces three rows
// high; a marker at each failing check (the first as the primary marker,
// up to 26 as the named markers A to Z).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testbench/report/wave_file.h"

namespace velmo::testbench::report {

// The save file's name for a VCD: FILE.vcd's is FILE.gtkw.
std::string gtkwPathFor(const std::string& vcdPath);

// Writes the save file for `vcd`, whose definitions `header` holds (read
// with no windows), zoomed to show the run up to `stop`, with markers at
// `failures` (all times in picoseconds).
void writeGtkwSave(std::ostream& out, const std::string& vcdPath, const WaveFile& header, int64_t stop,
                   const std::vector<int64_t>& failures);

}  // namespace velmo::testbench::report
