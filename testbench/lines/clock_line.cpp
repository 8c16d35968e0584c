/*
 * Reads a .clock line into a stimulus record with its period, high time, delay, count and initial
 * level, all times in picoseconds. The options are handled by a callback while readStimulus goes
 * through the line, and the net and period come back as the remaining words. The high time is
 * worked out last, since it needs both the period and the duty.
 */
#include <cmath>

#include "testbench/file/line_kinds.h"
#include "testbench/lines/stimulus_placement.h"
#include "testbench/lines/stimulus_words.h"

namespace velmo::testbench {

namespace {

// .clock NET PERIOD [DUTY=0.5] [DELAY=0] [COUNT=n] [INIT=0]
bool readClock(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    double duty = 0.5;
    std::vector<BenchWord> rest;
    const auto option = [&](const std::string& k, const std::string& v) {
        if (k == "duty") {
            std::string text = v;
            const bool percent = !text.empty() && text.back() == '%';
            // A percentage is brought to a fraction: 25% becomes 0.25.
            if (percent) text.pop_back();
            if (!line.numberText(text, duty, "DUTY")) return false;
            if (percent) duty /= 100;
            // Written as a negation so that NaN is refused too.
            if (!(duty > 0 && duty < 1)) return line.fail("DUTY wants a fraction between 0 and 1, or a percentage");
            return true;
        }
        if (k == "delay") return line.timeText(v, s.delay, "DELAY");
        if (k == "count") {
            double n = 0;
            if (!line.numberText(v, n, "COUNT")) return false;
            // The upper limit keeps the conversion to int64_t in range, and a double still holds
            // every whole number up to there exactly.
            if (!(n >= 1 && n <= 1e15) || n != std::floor(n)) return line.fail("COUNT wants a whole number of periods, 1 or more");
            s.count = static_cast<int64_t>(n);
            return true;
        }
        if (k == "init") return levelOption(line, v, s.initial, "INIT");
        return false;
    };
    if (!readStimulus(line, StimulusLine::Kind::Clock, s, rest, option)) return false;
    if (rest.size() != 2) return line.fail(".clock wants a net and a period, e.g. .clock clk 100n");
    if (!line.timeText(rest[1], s.period, "the clock period")) return false;
    // Two picoseconds is the least that leaves one high and one low.
    if (s.period < 2) return line.fail("the clock period must be at least 2ps");
    // A period of 100000ps at 0.25 is high for 25000ps. Rounding can use up one side: 3ps at 0.1
    // rounds to 0 and is refused below.
    s.highTime = std::llround(static_cast<double>(s.period) * duty);
    if (s.highTime < 1 || s.highTime >= s.period)
        return line.fail("DUTY leaves no time high or no time low at this period");
    noteTime(bench, s.period);
    noteTime(bench, s.highTime);
    noteTime(bench, s.delay);
    return keep(line, bench, std::move(s));
}

}  // namespace

const LineKind clockLine = {".clock", ".clock NET PERIOD [DUTY=0.5] [DELAY=0] [COUNT=n] [INIT=0]",
    "A clock of the given period.", readClock, PlaceStage::Stimuli, placeStimulusLine, "D"};

}  // namespace velmo::testbench
