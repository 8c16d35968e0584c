// --library: the model library a bench runs against. Without it the tool
// takes the one beside itself (build tree and installed layout alike).
#pragma once

#include <string>

#include "testbench/circuit/model_library.h"

namespace velmo::tool {

// Opens `path`, or the library found beside the running velmo when `path`
// is empty. False with a message for stderr in `error`.
bool openModelLibrary(const std::string& path, testbench::ModelLibrary& library, std::string& error);

}  // namespace velmo::tool
