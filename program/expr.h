// Expression trees. The compiler builds them; the lowering makes their
// numeric subtrees into instructions, and the general form of a statement
// walks the rest each time it needs the value. Nothing is folded or cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "program/opcodes.h"

namespace velmo {

struct Expr;

// Owns a node without owning its memory: the nodes of a program live in its
// ExprArena (program/expr_arena.h), which lets their memory go at once.
struct ExprRelease {
    void operator()(Expr* node) const noexcept;
};
using ExprPtr = std::unique_ptr<Expr, ExprRelease>;

class ExprArena;

// A node's operands. Their slots are cut from the program's ExprArena as
// the nodes are, so that a node with operands costs no allocation of its
// own; the operands go with the node, their slots with the arena.
class ExprArgs {
public:
    ExprArgs() = default;
    ExprArgs(const ExprArgs&) = delete;
    ExprArgs& operator=(const ExprArgs&) = delete;
    ~ExprArgs() { std::destroy_n(slots_, size_); }

    // Appends `node`; room for `expected` operands when there is none yet
    // (more are taken from `arena` as they come).
    void append(ExprArena& arena, ExprPtr node, size_t expected = 2);

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    ExprPtr& operator[](size_t i) { return slots_[i]; }
    const ExprPtr& operator[](size_t i) const { return slots_[i]; }
    ExprPtr* begin() { return slots_; }
    ExprPtr* end() { return slots_ + size_; }
    const ExprPtr* begin() const { return slots_; }
    const ExprPtr* end() const { return slots_ + size_; }

private:
    ExprPtr* slots_ = nullptr;
    uint32_t size_ = 0;
    uint32_t room_ = 0;
};

// The fields go largest last and the small ones share words: a script of
// 50,000 lines has 190,000 nodes, 88 bytes each.
struct Expr {
    enum class Kind : uint8_t {
        Number = 0,  // `number`
        Text = 1,    // `text`
        Var = 2,     // `var`, optional index suffix
        Unary = 3,   // `op` 19-21, args[0]
        Binary = 4,  // `op` 1-18, args[0] and args[1]
        Call = 5,    // `op` 22-52, args
    };
    using enum Kind;

    Kind kind = Number;
    bool isRange = false;                // Var: written name[a..b]
    bool isCount = false;                // Var: written name[a, n]
    int8_t op = 0;                       // operator or function code (Op::...)
    int32_t var = -1;                    // Var: index in the variable table
    int32_t line = 0;                    // source line for run-time messages
    // Set when the program is lowered, on the largest subtrees that always
    // yield a plain number and that the tree walk meets: where their
    // instructions start in Program::instructions. -1 on every other node.
    int32_t segment = -1;
    double number = 0;                   // value of a Number node
    std::string text;                    // Text value, or the operator/function spelling
    ExprPtr index1;                      // Var: name[i], first of name[a..b] / name[a, n]
    ExprPtr index2;                      // Var: second of name[a..b] / name[a, n]
    ExprArgs args;                       // operands or call arguments
};

inline void ExprRelease::operator()(Expr* node) const noexcept { node->~Expr(); }

}  // namespace velmo
