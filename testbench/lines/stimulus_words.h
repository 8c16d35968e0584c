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

}  // namespace velmo::testbench
