#include "program/expr_arena.h"

#include <algorithm>
#include <new>

namespace velmo {

ExprPtr ExprArena::make(Expr::Kind kind, int32_t line) {
    if (used_ == blockNodes_) {
        blockNodes_ = blocks_.empty() ? kFirstBlock : std::min(2 * blockNodes_, kLargestBlock);
        static_assert(alignof(Expr) <= static_cast<size_t>(kBlockAlignment));
        blocks_.emplace_back(
            static_cast<std::byte*>(::operator new[](blockNodes_ * sizeof(Expr), kBlockAlignment)));
        used_ = 0;
    }
    Expr* node = ::new (blocks_.back().get() + used_ * sizeof(Expr)) Expr;
    ++used_;
    node->kind = kind;
    node->line = line;
    return ExprPtr(node);
}

}  // namespace velmo
