// The instructions of the numeric subtrees that statements evaluate by
// walking their trees: each a short run of instructions after the Leave,
// ending in a Return, that the tree walk runs in place of the subtree.
#pragma once

#include "lowering/arithmetic.h"
#include "program/program.h"

namespace velmo {

// After closeStatements: the subtrees of the statements whose instructions
// walk a tree, of the DATA items and of the default values.
void lowerExpressions(Program& program, Lowering& lowering);

}  // namespace velmo
