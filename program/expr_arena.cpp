#include "program/expr_arena.h"

#include <algorithm>
#include <new>

namespace velmo {

ExprPtr ExprArena::make(Expr::Kind kind, int32_t line) {
    if (used_ == blockNodes_) {
        blockNodes_ = blocks_.empty() ? kFirstBlock : std::min(2 * blockNodes_, kLargestBlock);
        // new[] of bytes is aligned for any ordinary type, an Expr included.
        static_assert(alignof(Expr) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockNodes_ * sizeof(Expr)));
        used_ = 0;
    }
    Expr* node = ::new (blocks_.back().get() + used_ * sizeof(Expr)) Expr;
    ++used_;
    node->kind = kind;
    node->line = line;
    return ExprPtr(node);
}

}  // namespace velmo
