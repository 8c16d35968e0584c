// How a fuzz input is read: the script (or, for the model, the part) comes
// first, up to three NUL bytes; the bytes after them choose what happens
// next. A plain script file is therefore an input as it is, and every
// script of the corpus is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::fuzz {

// now + step picoseconds, staying at the end of time once there: a
// callback may be due at the largest time there is.
inline int64_t later(int64_t now, int64_t step) { return now > INT64_MAX - step ? INT64_MAX : now + step; }

struct FuzzInput {
    std::string text;        // before the separator (all of it when there is none)
    std::string_view steps;  // after it

    FuzzInput(const uint8_t* data, size_t size) {
        const std::string_view all(reinterpret_cast<const char*>(data), size);
        const size_t separator = all.find(std::string_view("\0\0\0", 3));
        text.assign(all.substr(0, separator));
        if (separator != std::string_view::npos) steps = all.substr(separator + 3);
    }

    // The next step byte; without steps, a fixed plan that boots, changes
    // inputs and lets time pass.
    uint8_t next() {
        if (steps.empty()) return kPlan[planned_++ % sizeof kPlan];
        const auto byte = static_cast<uint8_t>(steps[position_ % steps.size()]);
        ++position_;
        return byte;
    }
    bool done() const { return steps.empty() ? planned_ >= 3 * sizeof kPlan : position_ >= steps.size(); }

private:
    static constexpr uint8_t kPlan[] = {0, 0, 1, 1, 9, 2, 3, 0, 1, 2, 200, 3, 4, 1, 0, 40, 2, 3, 3, 1, 3, 250};
    size_t position_ = 0;
    size_t planned_ = 0;
};

}  // namespace velmo::fuzz
