// The words of a stimulus line (.level, .clock, .pattern, .pulse): its
// KEY=VALUE options, DRIVE= for all of them, taken out wherever they stand.
#pragma once

#include <string>
#include <vector>

#include "testbench/file/bench_line.h"

namespace velmo::testbench {

// Takes KEY=VALUE options anywhere on a stimulus line; `handle` says
// whether it knows the key. Other words stay, in order, in `rest`.
template <class Handle>
bool stimulusWords(BenchLine& line, StimulusLine& s, std::vector<BenchWord>& rest, Handle handle) {
    while (!line.atEnd()) {
        std::string key, value;
        if (!line.keyValue(key, value)) {
            rest.push_back(line.take());
            continue;
        }
        const std::string k = lower(key);
        if (k == "drive") {
            if (!driveOption(line, value, s.drive)) return false;
        } else if (!handle(k, value)) {
            return !line.failed() ? line.fail("unknown option " + key) : false;
        }
    }
    return true;
}

// A stimulus line's record of `kind` begun, its options taken by `handle`
// and the words left in `rest`, the first of them its net or bus.
template <class Handle>
bool readStimulus(BenchLine& line, StimulusLine::Kind kind, StimulusLine& s, std::vector<BenchWord>& rest,
                  Handle handle) {
    s.line = line.lineNumber();
    s.kind = kind;
    if (!stimulusWords(line, s, rest, handle)) return false;
    if (!rest.empty()) s.target = rest.front().text;
    return true;
}
// One with no options but DRIVE=.
inline bool readStimulus(BenchLine& line, StimulusLine::Kind kind, StimulusLine& s, std::vector<BenchWord>& rest) {
    return readStimulus(line, kind, s, rest, [](const std::string&, const std::string&) { return false; });
}

}  // namespace velmo::testbench
