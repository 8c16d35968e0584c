// A VCD file read back as the report draws it: for each chosen signal, its
// value changes in time order, merged per quantum of time so that a signal
// of a million changes costs no more than one of a few thousand.
//
// The bench writes its waveforms as a VCD (vcd_writer.h); the report reads
// that file rather than listening to the run a second time, so one record
// of the run serves GTKWave, sigrok and the report alike.
//
// A track covers [from, to] in steps of `quantum` picoseconds: a change
// less than a quantum after the start of the last bucket joins that bucket
// (its count grows, its value becomes the latest, its range widens), any
// other change opens a bucket of its own. A signal that changes less often
// than once a quantum is kept exactly; a busier one keeps, per bucket, how
// many changes there were and where its value went, which is what a pixel
// column can show. Besides the whole run, the report asks for windows
// around its failing checks, each with a quantum of its own, so that a
// failure can be looked at closely whatever the length of the run.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace velmo::testbench::report {

struct WaveTrack {
    int64_t from = 0, to = 0;            // picoseconds
    int64_t quantum = 1;
    std::vector<int64_t> times;          // each bucket's first change
    std::vector<uint32_t> counts;        // changes in the bucket
    std::vector<std::string> values;     // digital: the last value in the bucket (0 1 x z, or a vector's bits)
    std::vector<double> last, low, high; // real: the last, least and greatest value in the bucket
    std::string before;                  // digital: the value at `from`
    double realBefore = 0;               // real: the value at `from`
    bool hasBefore = false;
};

struct WaveSignal {
    std::string scope;                   // "bench", or a part's name
    std::string name;                    // as written in the VCD, "q", "V(out)"
    std::string range;                   // "[3:0]" for a vector written with one
    int width = 1;
    bool real = false;
    std::vector<WaveTrack> tracks;       // one per window asked for, in that order
};

struct WaveWindow {
    int64_t from = 0, to = 0;
    int64_t columns = 65536;             // buckets the window may hold at most
};

struct WaveFile {
    int64_t timescale = 1000;            // picoseconds per VCD tick
    int64_t end = 0;                     // the last time written, picoseconds
    std::vector<WaveSignal> signals;     // in the order of the VCD
};

// Reads a VCD. Keeps the signals whose "scope.name" is in `wanted` (every
// one when `wanted` is empty), each with one track per window. False, with
// `error` set, for a file that is not a VCD as the bench writes them. With
// no windows, reads the signals' definitions only.
bool readWaveFile(std::istream& in, const std::vector<std::string>& wanted, const std::vector<WaveWindow>& windows,
                  WaveFile& out, std::string& error);

}  // namespace velmo::testbench::report
