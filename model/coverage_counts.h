// Script coverage out of the library, as gcov's runtime does it: when the
// environment names a coverage file (velmo/coverage.h), each part's counts
// are added up per script as the part is deleted and appended to that
// file when the library is unloaded or its process ends.
#pragma once

#include <string>

#include "velmo/engine.h"

namespace velmo {

// Whether this library load counts coverage: the environment is read once,
// at the first part.
bool coverageCounted();

// Adds the counts of a part that ran `engine`, compiled from `text`.
void addCoverage(const std::string& text, const Engine& engine) noexcept;

}  // namespace velmo
