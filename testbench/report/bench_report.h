// What the HTML report shows of one bench: how it ended, its checks with
// the times they looked at, the lines logged during the run, and the
// waveforms of the signals they refer to.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testbench/report/wave_file.h"

namespace velmo::testbench::report {

struct CheckMark {
    std::string file;                    // the file of the .check line, empty for the bench's own
    int line = 0;                        // the .check line in that file
    bool passed = false;
    std::string what;                    // "q at 100ns"
    std::string expected, actual;        // when it failed
    int64_t from = -1, to = -1;          // picoseconds: the instant or window it looked at; -1 for none
    std::vector<std::string> signals;    // the signals it reads, as the VCD names them ("bench.q")
};

struct LogMark {
    int64_t time = 0;
    std::string source;                  // the part or bus master
    std::string text;
};

struct BenchReport {
    std::string path;                    // the bench file as given
    enum class Status { Passed, Failed, Error } status = Status::Passed;
    double seconds = 0;                  // wall-clock time of the run
    int64_t stop = 0;                    // the time the run covered, picoseconds
    std::vector<CheckMark> checks;
    std::vector<LogMark> log;            // the first kMaxLogMarks lines
    size_t logLines = 0;                 // how many there were
    std::vector<std::string> errors;     // messages that stopped the bench, as printed
    std::vector<std::string> untoggled;  // part pins whose nets never toggled: "XU1.EN (en)"
    WaveFile waves;
    std::vector<std::string> radix;      // per wave signal: "d", "h" or "b" for a vector's values
};

// A script as the report shows its coverage: each line, marked where it
// has statements by how often they ran.
struct ScriptView {
    std::string file;
    std::vector<std::string> text;                  // its lines
    std::vector<std::pair<int32_t, uint64_t>> hits; // line -> times run, lines with statements only
    std::vector<std::pair<int32_t, std::string>> unentered;   // handlers never entered: head line, head
};

// Log lines kept per bench for the report; the rest are counted.
constexpr size_t kMaxLogMarks = 2000;

// The windows a bench's waveforms are read in: the whole run, then one
// around each failing check, so that clicking a failure shows it in full
// detail however long the run.
std::vector<WaveWindow> reportWindows(const BenchReport& bench);

// The window a failing check is shown in.
WaveWindow failureWindow(const CheckMark& check, int64_t stop);

// `text` as HTML or SVG text and attribute values: & < > " as entities.
std::string markupEscaped(const std::string& text);

// Writes one self-contained page: the summary of every bench, then each
// bench with its checks, log and waveforms. No file or address outside the
// page is used, so it works from file:// and as a CI artifact.
// `scripts`, when counted, are shown after the benches.
void writeHtmlReport(std::ostream& out, const std::vector<BenchReport>& benches,
                     const std::vector<ScriptView>& scripts, const std::string& title);

}  // namespace velmo::testbench::report
