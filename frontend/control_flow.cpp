// IF, WHILE, REPEAT, FOR, SWITCH, GOTO, BREAK, CONTINUE and END.
#include "frontend/compiler.h"

namespace velmo {}  // namespace velmo
