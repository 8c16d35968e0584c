// The kinds of bench line, in one table. A kind is an element letter (X,
// R, ...) or a dot-command (.clock, ...); each is one unit under
// testbench/lines/ that owns its word, its reader and the lines of
// reference that docs/bench.md and an editor's hover show for it.
//
// Adding a kind of line:
//   1. write its unit, testbench/lines/NAME_line.cpp, defining
//        const LineKind nameLine = {".name", "how it is written", "what it does", readName,
//                                   PlaceStage::Checks, placeName};
//      whose reader takes the line's words with the BenchLine readers,
//      keeps its record with keep(line, bench, record) and returns
//      line.fail(...) on a mistake, and whose placer puts the record in
//      the circuit through testbench/circuit/placement.h;
//   2. add KIND(nameLine) to VELMO_BENCH_LINE_KINDS below, where the docs
//      should list it;
//   3. run velmo_reference_tables docs/bench.md, and test it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

class Placement;   // testbench/circuit/placement.h

// The order in which kinds of line are placed in the circuit, each stage's
// lines in the order written: later stages find what earlier ones made
// (parts find the buses, checks every net), and nets are listed in the
// order first named.
enum class PlaceStage {
    None, AnalogueElements, Buses, PinModes, Parts, Controls, Stimuli, Pulls, Bridges, Measures, Checks,
    I2cMasters, SpiMasters, UartPorts,
};

// Reads one line (its first word already taken for a dot-command, not for
// an element, whose name is its first word) into the bench.
using LineReader = bool (*)(BenchLine& line, BenchFile& bench);
// Places one line's record in the circuit; false having failed at the line.
using LinePlacer = bool (*)(const ParsedLine& line, Placement& circuit);

struct LineKind {
    std::string_view word;     // lower case: "x" for an element letter, ".clock" for a command
    std::string_view written;  // how it is written
    std::string_view text;     // what it does, one sentence
    // Null for the lines the file stage takes itself (.param, .end).
    LineReader read;
    // Null for a line that places nothing itself: a setting of the run
    // (.tran), or one its kin read when they are placed (.opendrain, with
    // the part).
    PlaceStage stage = PlaceStage::None;
    LinePlacer place = nullptr;
    // The words that name nets or nodes, for an editor: a letter for each
    // word after the first that has no '=', D for a net the line drives, R
    // for one it only reads or names, - for another word, a final * for
    // the letter before it to the end of the line; NAME:D or NAME:R for a
    // NAME=NET word. Empty for a line that names none the same way each
    // time; an X line's pins drive as its script says.
    std::string_view nets = {};
    bool isElement() const { return word.size() == 1; }
};

// Every kind, in the order the docs list them. KIND(unit's LineKind)
#define VELMO_BENCH_LINE_KINDS(KIND)                                                          \
    KIND(partLine) KIND(resistorLine) KIND(capacitorLine) KIND(inductorLine)                  \
    KIND(voltageSourceLine) KIND(currentSourceLine)                                           \
    KIND(vcvsLine) KIND(vccsLine) KIND(cccsLine) KIND(ccvsLine) KIND(switchLine) KIND(diodeLine) \
    KIND(tranLine) KIND(opLine) KIND(acLine) KIND(printLine)                                  \
    KIND(modelLine) KIND(icLine) KIND(optionsLine) KIND(optionLine)                           \
    KIND(openDrainLine) KIND(openSourceLine) KIND(busLine)                                    \
    KIND(levelLine) KIND(clockLine) KIND(patternLine) KIND(pulseLine)                         \
    KIND(pullUpLine) KIND(pullDownLine) KIND(controlLine) KIND(checkLine)                     \
    KIND(paramLine) KIND(stepLine) KIND(measLine) KIND(measureLine)                           \
    KIND(probeLine) KIND(saveLine)                                                            \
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
