// CONTROL declarations: the part's knobs, switches and buttons.
#include "frontend/compiler.h"

namespace velmo {

bool Compiler::parseControlDeclaration() { return error("not built yet"); }

}  // namespace velmo
