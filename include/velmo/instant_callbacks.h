// The one rule for a part whose callbacks keep coming due at one instant,
// each asking for the next with no delay: it would hold the simulation's
// clock still for ever. The model library stops such a part with a run
// error at the first callback past kMaxCallbacksAtOneInstant in a row at
// one time; a host that plays the part counts the same calls with the same
// rule, and so knows as data that the part's clock stood still (velmo run
// says so in its own words) without reading the library's message.
#pragma once

#include <cstdint>

namespace velmo {

inline constexpr int kMaxCallbacksAtOneInstant = 1000000;

class InstantCallbacks {
public:
    // Counts a callback due at `timePs`; false for the first one past the
    // limit in a row at that time.
    bool admit(int64_t timePs) {
        inRow_ = timePs == last_ ? inRow_ + 1 : 1;
        last_ = timePs;
        return inRow_ <= kMaxCallbacksAtOneInstant;
    }

private:
    int64_t last_ = -1;
    int32_t inRow_ = 0;
};

}  // namespace velmo
