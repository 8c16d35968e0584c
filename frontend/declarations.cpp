// Declarations: variables, pins, properties, nodes, power pins and aliases.
#include "frontend/compiler.h"

namespace velmo {

bool Compiler::parseVariableDeclaration(VarClass, bool) { return error("not built yet"); }
bool Compiler::parseNodeDeclaration() { return error("not built yet"); }
bool Compiler::parsePowerDeclaration() { return error("not built yet"); }
bool Compiler::parseAlias(const std::string&) { return error("not built yet"); }

}  // namespace velmo
