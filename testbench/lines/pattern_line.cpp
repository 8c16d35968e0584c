/*
 * Turns a .pattern line into a list of steps, each a time and a value, that placeStimulusLine puts
 * on the net or bus at the stimulus stage.
 */
#include "testbench/file/line_kinds.h"
#include "testbench/lines/stimulus_placement.h"
#include "testbench/lines/stimulus_words.h"

namespace velmo::testbench {

namespace {

// .pattern NET|BUS T V [T V]...
bool readPattern(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    std::vector<BenchWord> rest;
    if (!readStimulus(line, StimulusLine::Kind::Pattern, s, rest)) return false;
    // The first word left is the target, so a good line leaves an odd count: "d 0 0 10n 1" is five
    // words, two pairs.
    if (rest.size() < 3 || rest.size() % 2 == 0)
        return line.fail(".pattern wants a net or bus, then pairs of time and value, e.g. .pattern d 0 0 10n 1");
    for (size_t i = 1; i + 1 < rest.size(); i += 2) {
        Picoseconds t = 0;
        LevelValue v;
        if (!line.timeText(rest[i], t, "a time of the pattern")) return false;
        if (!line.valueText(rest[i + 1], v, "a value of the pattern")) return false;
        // An equal time is refused too, so the kept steps increase strictly; the first may start
        // later than 0.
        if (!s.steps.empty() && t <= s.steps.back().first)
            return line.fail("the pattern's times must increase: " + rest[i].text + " comes after a later time");
        s.steps.emplace_back(t, v);
        noteTime(bench, t);
    }
    return keep(line, bench, std::move(s));
}

}  // namespace

const LineKind patternLine = {".pattern", ".pattern NET|BUS T1 V1 [T2 V2]...",
    "The net takes V1 at T1, V2 at T2, and so on.", readPattern, PlaceStage::Stimuli, placeStimulusLine, "D"};

}  // namespace velmo::testbench
