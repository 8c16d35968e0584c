// The memory of a program's expression nodes. A script of ten thousand lines
// has some thirty thousand nodes; made one by one, each would be an
// allocation of its own with its own header, spread over the heap, and freed
// one by one again. Here they are cut from a few large blocks that go with
// the program at once.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "program/expr.h"

namespace velmo {

class ExprArena {
public:
    ExprArena() = default;
    ExprArena(const ExprArena&) = delete;
    ExprArena& operator=(const ExprArena&) = delete;
    ExprArena(ExprArena&&) = default;
    ExprArena& operator=(ExprArena&&) = default;

    // A fresh node of `kind` read on `line`. It lives until its ExprPtr
    // goes, and its memory until the arena does.
    ExprPtr make(Expr::Kind kind, int32_t line);
    // Room for `count` operands of a node (ExprArgs), uninitialised; it
    // lives until the arena does.
    ExprPtr* slots(size_t count);

private:
    // The first block holds kFirstBlock nodes, each further one twice as
    // many up to kLargestBlock: a small script takes little, a large one
    // few blocks.
    static constexpr size_t kFirstBlock = 32;
    static constexpr size_t kLargestBlock = 2048;

    // Blocks start on a cache line, so that a node of 88 bytes spans two
    // lines more often than three (the interpreter walks some trees at run
    // time).
    static constexpr std::align_val_t kBlockAlignment{64};
    struct FreeBlock {
        void operator()(std::byte* block) const noexcept { ::operator delete[](block, kBlockAlignment); }
    };
    std::vector<std::unique_ptr<std::byte[], FreeBlock>> blocks_;
    size_t blockNodes_ = 0;   // nodes the last block holds
    size_t used_ = 0;         // nodes of the last block handed out
    // Operand slots, from blocks of their own that grow as the node blocks
    // do; a longer run than a block holds has a block of its own.
    std::vector<std::unique_ptr<std::byte[], FreeBlock>> slotBlocks_;
    size_t blockSlots_ = 0;         // slots the last block holds
    ExprPtr* nextSlot_ = nullptr;   // the first slot of the last block not handed out
    size_t slotsLeft_ = 0;
};

}  // namespace velmo
