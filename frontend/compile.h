// The front end's one entry: a script's text into a Program.
#pragma once

#include <string>

#include "program/program.h"

namespace velmo {

struct CompileOutline;

// Compiles `text` into `program`, which must be fresh; false with the first
// error, and the notes that explain it, in program.errors. The program
// still lacks the prepared forms the interpreter adds. An `outline`, when
// given, gathers what an editor needs beyond the program.
bool compileScript(const std::string& text, Program& program, CompileOutline* outline = nullptr);

}  // namespace velmo
