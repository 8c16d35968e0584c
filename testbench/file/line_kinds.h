// The kinds of bench line, in one table. A kind is an element letter (X,
// R, ...) or a dot-command (.clock, ...); each is one unit under
// testbench/lines/ that owns its word, its reader and the lines of
// reference that docs/bench.md and an editor's hover show for it.
//
// Adding a kind of line:
//   1. write its unit, testbench/lines/NAME_line.cpp, defining
//        const LineKind nameLine = {".name", "how it is written", "what it does", readName};
//      whose reader takes the line's words with the BenchLine readers and
//      returns line.fail(...) on a mistake;
//   2. add KIND(nameLine) to VELMO_BENCH_LINE_KINDS below, where the docs
//      should list it;
//   3. run velmo_reference_tables docs/bench.md, and test it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "testbench/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

// Reads one line (its first word already taken for a dot-command, not for
// an element, whose name is its first word) into the bench.
using LineReader = bool (*)(BenchLine& line, BenchFile& bench);

struct LineKind {
    std::string_view word;     // lower case: "x" for an element letter, ".clock" for a command
    std::string_view written;  // how it is written
    std::string_view text;     // what it does, one sentence
    // Null for the lines the file stage takes itself (.param, .end).
    LineReader read;
    bool isElement() const { return word.size() == 1; }
};

// Every kind, in the order the docs list them. KIND(unit's LineKind)
#define VELMO_BENCH_LINE_KINDS(KIND)                                                          \
    KIND(partLine) KIND(resistorLine) KIND(capacitorLine) KIND(inductorLine)                  \
    KIND(voltageSourceLine) KIND(currentSourceLine)                                           \
    KIND(tranLine) KIND(opLine) KIND(acLine) KIND(printLine)                                  \
    KIND(openDrainLine) KIND(openSourceLine) KIND(busLine)                                    \
    KIND(levelLine) KIND(clockLine) KIND(patternLine) KIND(pulseLine)                         \
    KIND(pullUpLine) KIND(pullDownLine) KIND(controlLine) KIND(checkLine)                     \
    KIND(paramLine) KIND(stepLine) KIND(measLine) KIND(measureLine)                           \
    KIND(dacLine) KIND(adcLine)                                                               \
    KIND(i2cMasterLine) KIND(i2cLine) KIND(spiMasterLine) KIND(spiLine)                       \
    KIND(uartPortLine) KIND(uartLine)                                                         \
    KIND(tdScaleLine) KIND(timescaleLine) KIND(titleLine) KIND(endLine)

#define VELMO_DECLARE_LINE_KIND(unit) extern const LineKind unit;
VELMO_BENCH_LINE_KINDS(VELMO_DECLARE_LINE_KIND)
#undef VELMO_DECLARE_LINE_KIND

std::span<const LineKind* const> lineKinds();

// The kind a line's first word names (".CLOCK", "R12", "xu1"); null for none.
const LineKind* lineKindOf(std::string_view head);

}  // namespace velmo::testbench
