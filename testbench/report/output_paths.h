// The names of the files a run writes beside one the user named: out.csv
// gives out.meas.csv and out.ac.csv, out.vcd gives out.step1.vcd.
#pragma once

#include <string>

namespace velmo::testbench {

// `path` with `.tag` put before its extension; when it has none (or its
// name only starts with a dot), `.tag` and `extension` appended.
std::string pathBeside(const std::string& path, const std::string& tag, const std::string& extension = "");

}  // namespace velmo::testbench
