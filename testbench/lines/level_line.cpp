/*
 * Reads a .level line as a stimulus with a single step. Placement is the one the clock line uses
 * too, so a constant needs no code of its own there.
 */
#include "testbench/file/line_kinds.h"
#include "testbench/lines/stimulus_placement.h"
#include "testbench/lines/stimulus_words.h"

namespace velmo::testbench {

namespace {

bool readLevel(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    std::vector<BenchWord> rest;
    LevelValue v;
    if (!readStimulus(line, StimulusLine::Kind::Level, s, rest)) return false;
    if (rest.size() != 2) return line.fail(".level wants a net (or bus) and its value, e.g. .level en 1");
    if (!line.valueText(rest[1], v, "the level")) return false;
    // The only step is at time 0, so nothing later changes the value.
    s.steps.emplace_back(0, v);
    return keep(line, bench, std::move(s));
}

}  // namespace

const LineKind levelLine = {".level", ".level NET|BUS VALUE", "A constant from time 0.", readLevel, PlaceStage::Stimuli,
    placeStimulusLine, "D"};

}  // namespace velmo::testbench
