// One compiled program per script text: parts whose scripts are the same
// text run one Program, compiled once and freed with the last of them.
#pragma once

#include <memory>
#include <string>

#include "program/program.h"

namespace velmo {

// The finished program for `text`: the one already running in another part
// when there is one, else freshly compiled with every prepared form the
// interpreter uses. When the script does not compile, an empty program that
// holds only the compile's warnings and errors (Program::errors not empty);
// it is not kept.
std::shared_ptr<const Program> compiledProgram(const std::string& text);

}  // namespace velmo
