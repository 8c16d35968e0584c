// The benches velmo test runs: the files it is given, and every bench file
// in the folders it is given and the folders inside them. Links to folders
// are followed, but each real folder is read once, however many links lead
// to it: a link to a folder above would otherwise be a way round for ever
// (a/u -> .. and a/v -> .. a walk of 2^depth folders).
#pragma once

#include <string>
#include <vector>

namespace velmo::tool {

// Appends the benches under `path` (sorted), or `path` itself when it is a
// file. False, with the message printed on stderr, for a path that does not
// exist or a folder that cannot be read.
bool findBenches(const std::string& path, std::vector<std::string>& benches);

}  // namespace velmo::tool
