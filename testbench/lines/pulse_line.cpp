/*
 * Turns a .pulse line into two or three steps on one net, placed by the same placeStimulusLine as
 * a pattern.
 */
#include "testbench/file/line_kinds.h"
#include "testbench/lines/stimulus_placement.h"
#include "testbench/lines/stimulus_words.h"

namespace velmo::testbench {

namespace {

// .pulse NET T WIDTH [LEVEL=1]
bool readPulse(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    Level level = Level::High;
    std::vector<BenchWord> rest;
    // False for a key other than LEVEL makes stimulusWords report an unknown option, unless the
    // line has already failed with a message of its own.
    const auto option = [&](const std::string& k, const std::string& v) {
        return k == "level" && levelOption(line, v, level, "LEVEL");
    };
    if (!readStimulus(line, StimulusLine::Kind::Pulse, s, rest, option)) return false;
    if (rest.size() != 3) return line.fail(".pulse wants a net, a start time and a width, e.g. .pulse rst 0 100n");
    Picoseconds at = 0, width = 0;
    if (!line.timeText(rest[1], at, "the pulse's start") || !line.timeText(rest[2], width, "the pulse's width"))
        return false;
    if (width == 0) return line.fail("the pulse's width must be more than 0");
    // Compared by subtraction, so at + width is formed only once it is known to fit.
    if (at > kEndOfTime - width) return line.fail("the pulse ends after the end of time");
    noteTime(bench, at);
    noteTime(bench, width);
    LevelValue on, off;
    on.bits = level == Level::High ? 1 : 0;
    off.bits = level == Level::High ? 0 : 1;
    // A pulse from 0 has no level before it, and a step here would share its time: "rst 0 100n"
    // gives 1 at 0 and 0 at 100n, while "rst 5n 100n" gives 0 at 0, 1 at 5n and 0 at 105n.
    if (at > 0) s.steps.emplace_back(0, off);
    s.steps.emplace_back(at, on);
    s.steps.emplace_back(at + width, off);
    return keep(line, bench, std::move(s));
}

}  // namespace

const LineKind pulseLine = {".pulse", ".pulse NET START WIDTH [LEVEL=1]",
    "LEVEL from START for WIDTH, its opposite before and after.", readPulse, PlaceStage::Stimuli, placeStimulusLine, "D"};

}  // namespace velmo::testbench
