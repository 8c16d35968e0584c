// The CALLBACK and TIMER state of a part: which timers repeat, which are
// armed, and, in analogue mode, when each is due.
#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace velmo {

struct ScriptTimers {
    std::map<int32_t, double> periodOf;           // timer id -> EVERY period
    std::set<int32_t> armedTimers;                // ids of armed TIMER statements
    std::multimap<double, int32_t> analogTimers;  // analogue mode: due time -> timer id
};

}  // namespace velmo
