// The instructions of the numeric subtrees that statements evaluate by
// walking their trees: each a short run of instructions after the Leave,
// ending in a Return, that the tree walk runs in place of the subtree.
#pragma once

#include <vector>

#include "lowering/arithmetic.h"
#include "lowering/numeric_code.h"
#include "program/program.h"

namespace velmo {

// Subtrees' instructions made while the statements are lowered, to follow
// the Leave once it is there.
struct Segments {
    StatementCode code;
    std::vector<Expr*> nodes;   // Expr::segment of each counts from the start of `code` until placed
};

// The subtrees with code in `codes` lowered into `segments`, but for those
// in `computed`, whose values the statement's own instructions compute.
void lowerSubtrees(Lowering& lowering, const NumericCodes& codes, Segments& segments,
                   const std::vector<const Expr*>& computed = {});

// After closeStatements: the segments after the Leave, where their
// subtrees find them.
void placeSegments(Program& program, const Segments& segments);

}  // namespace velmo
