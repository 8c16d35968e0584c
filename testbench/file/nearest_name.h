// "Did you mean": the known name nearest to one the bench got wrong, so a
// message can offer the likely slip (.tarn for .tran, CKL for CLK).
#pragma once

#include <string>
#include <vector>

namespace velmo::testbench {

// The candidate nearest to `word`, ignoring case, when it is near enough
// to be a slip of the keys (one edit in four letters, two in eight, at most
// three); "" for none, and for words too long to be a slip of a name.
std::string nearestName(const std::string& word, const std::vector<std::string>& candidates);

// "; did you mean NAME?" for the nearest candidate, or "".
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace velmo::testbench
