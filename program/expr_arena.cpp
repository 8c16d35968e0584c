/*
 * Hands out memory for expression nodes and their operand slots from separate series of blocks,
 * which double in size up to a cap. Nothing is given back singly: releasing an ExprPtr runs the
 * node's destructor and leaves its memory in the block. The arena must therefore outlive every
 * tree built from it.
 */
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

ExprPtr* ExprArena::slots(size_t count) {
    if (count > slotsLeft_) {
        blockSlots_ = blockSlots_ == 0 ? kFirstBlock : std::min(2 * blockSlots_, 2 * kLargestBlock);
        // A request larger than the usual block gets a block that fits it; slots still free in the
        // previous block are given up.
        const size_t size = std::max(count, blockSlots_);
        slotBlocks_.emplace_back(static_cast<std::byte*>(::operator new[](size * sizeof(ExprPtr), kBlockAlignment)));
        nextSlot_ = reinterpret_cast<ExprPtr*>(slotBlocks_.back().get());
        slotsLeft_ = size;
    }
    ExprPtr* const first = nextSlot_;
    nextSlot_ += count;
    slotsLeft_ -= count;
    return first;
}

void ExprArgs::append(ExprArena& arena, ExprPtr node, size_t expected) {
    if (size_ == room_) {
        const size_t room = room_ == 0 ? std::max<size_t>(expected, 1) : 2 * size_t{room_};
        ExprPtr* const slots = arena.slots(room);
        // Full room doubles, say from 2 to 4: the operands move over, and their old slots stay
        // unused in the arena.
        for (uint32_t i = 0; i < size_; ++i) {
            ::new (&slots[i]) ExprPtr(std::move(slots_[i]));
            slots_[i].~ExprPtr();
        }
        slots_ = slots;
        room_ = static_cast<uint32_t>(room);
    }
    ::new (&slots_[size_]) ExprPtr(std::move(node));
    ++size_;
}

}  // namespace velmo
