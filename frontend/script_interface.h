// A compiled program's interface, for the script analysis.
#pragma once

#include <string>
#include <vector>

#include "program/program.h"
#include "velmo/script_analysis.h"

namespace velmo {

// `defaults` holds each variable's default as written, by variable index.
ScriptInterface interfaceOf(const Program& program, const std::vector<std::string>& defaults);

}  // namespace velmo
