// One compiled program per script text: parts whose scripts are the same
// text run one Program, compiled once and freed with the last of them.
#pragma once

#include <memory>
#include <string>

#include "program/program.h"

namespace velmo {

// The finished program for `text` in `program`: the one already running in
// another part when there is one, else freshly compiled with every prepared
// form the interpreter uses. False with the first error in `message` when
// the script does not compile; `program` is then an empty program with the
// warnings found before the error, and nothing is kept.
bool compiledProgram(const std::string& text, std::shared_ptr<const Program>& program, std::string& message);

}  // namespace velmo
