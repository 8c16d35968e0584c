// Coverage: how often each statement ran, from the counts the statement
// loop keeps where it charges and takes back its statement count.
#pragma once

#include <cstdint>
#include <vector>

#include "interpreter/runtime.h"

namespace velmo {

// Per statement of `program`, how often it ran; `counts` as a run with
// coverage left them (one per instruction each).
std::vector<uint64_t> statementHits(const Program& program, const Runtime::InstructionCoverage& counts);

}  // namespace velmo
