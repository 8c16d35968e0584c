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

private:
    // The first block holds kFirstBlock nodes, each further one twice as
    // many up to kLargestBlock: a small script takes little, a large one
    // few blocks.
    static constexpr size_t kFirstBlock = 32;
    static constexpr size_t kLargestBlock = 2048;

    // Blocks start on a cache line: a node of 96 bytes then spans two lines,
    // not three (the interpreter walks some trees at run time).
    static constexpr std::align_val_t kBlockAlignment{64};
    struct FreeBlock {
        void operator()(std::byte* block) const noexcept { ::operator delete[](block, kBlockAlignment); }
    };
    std::vector<std::unique_ptr<std::byte[], FreeBlock>> blocks_;
    size_t blockNodes_ = 0;   // nodes the last block holds
    size_t used_ = 0;         // nodes of the last block handed out
};

}  // namespace velmo
