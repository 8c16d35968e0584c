// What one part may cost: every delivered event ends within a bounded
// amount of work, and the state a script builds up has a bounded size,
// whatever the script does. docs/language.md states these limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "interpreter/interpreter.h"
#include "interpreter/runtime.h"

namespace velmo {

// Bulk work (array copies and fills by cells, string building, copying
// and comparing by characters) counts toward the statement limit of a
// run: this many cells or characters cost one statement.
inline constexpr int64_t kWorkPerStatement = 64;

// The longest string a script may build, in bytes; the open PRINT line
// too.
inline constexpr size_t kMaxStringLength = size_t{1} << 20;

// Characters SEND may queue on the UART transmitter ahead of the line.
inline constexpr int64_t kMaxUartQueue = 4096;

// Callbacks a part may have pending at once: its CALLBACK and TIMER
// events and its pin drives waiting for their delay (the UART's frames
// among them).
inline constexpr size_t kMaxPendingCallbacks = 65536;

inline const char* const kRanTooLong = "script ran too long without WAIT / SLEEP (endless loop?)";

// Adds `units` cells or characters of work to the run; false, after
// reporting the endless-loop error at `line`, once the run's statements
// and its whole statements of work together pass kMaxStatementsPerRun.
// Work short of a whole statement costs nothing yet, so that the
// 2,000,000th statement of a run runs whatever little work it does. The
// statement count is the one the loop last stored, so that the loop need
// not store it at every statement: the work of a run is bounded all the
// same.
inline bool chargeWork(Runtime& rt, size_t units, int32_t line) {
    rt.workUnits += static_cast<int64_t>(units);
    if (rt.workUnits < (int64_t{kMaxStatementsPerRun} - rt.stepCount + 1) * kWorkPerStatement) [[likely]] return true;
    return reportError(rt, line, kRanTooLong);
}

// A string of `length` bytes is being built: charges its characters and
// refuses one longer than kMaxStringLength.
inline bool chargeText(Runtime& rt, size_t length, int32_t line) {
    if (length > kMaxStringLength) [[unlikely]]
        return reportError(rt, line, "string longer than " + std::to_string(kMaxStringLength) + " characters");
    return chargeWork(rt, length, line);
}

}  // namespace velmo
