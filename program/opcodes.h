// Operator and function codes of expression nodes. One list feeds the enum,
// the spelling table and every switch over codes, so they cannot disagree.
#pragma once

#include <cstdint>

namespace velmo {

// OPCODE(code, name, spelling)
#define VELMO_OPCODES(OPCODE)        \
    OPCODE(1, Add, "+")              \
    OPCODE(2, Sub, "-")              \
    OPCODE(3, Mul, "*")              \
    OPCODE(4, Div, "/")              \
    OPCODE(5, Mod, "%")              \
    OPCODE(6, Shl, "<<")             \
    OPCODE(7, Shr, ">>")             \
    OPCODE(8, BitAnd, "&")           \
    OPCODE(9, BitOr, "|")            \
    OPCODE(10, BitXor, "^")          \
    OPCODE(11, Eq, "=")              \
    OPCODE(12, Ne, "!=")             \
    OPCODE(13, Lt, "<")              \
    OPCODE(14, Le, "<=")             \
    OPCODE(15, Gt, ">")              \
    OPCODE(16, Ge, ">=")             \
    OPCODE(17, And, "&&")            \
    OPCODE(18, Or, "||")             \
    OPCODE(22, V, "V")               \
    OPCODE(23, I, "I")               \
    OPCODE(24, Abs, "ABS")           \
    OPCODE(25, Sqrt, "SQRT")         \
    OPCODE(26, Sin, "SIN")           \
    OPCODE(27, Cos, "COS")           \
    OPCODE(28, Tan, "TAN")           \
    OPCODE(29, Asin, "ASIN")         \
    OPCODE(30, Acos, "ACOS")         \
    OPCODE(31, Atan, "ATAN")         \
    OPCODE(32, Exp, "EXP")           \
    OPCODE(33, Log, "LOG")           \
    OPCODE(34, Log10, "LOG10")       \
    OPCODE(35, Int, "INT")           \
    OPCODE(36, Round, "ROUND")       \
    OPCODE(37, Frac, "FRAC")         \
    OPCODE(38, Min, "MIN")           \
    OPCODE(39, Max, "MAX")           \
    OPCODE(40, Pow, "POW")           \
    OPCODE(41, Deg, "DEG")           \
    OPCODE(42, Rad, "RAD")           \
    OPCODE(43, Asc, "ASC")           \
    OPCODE(44, Chr, "CHR")           \
    OPCODE(45, Len, "LEN")           \
    OPCODE(46, Substr, "SUBSTR")     \
    OPCODE(47, Adc, "ADC")           \
    OPCODE(48, Dac, "DAC")           \
    OPCODE(49, Bcd, "BCD")           \
    OPCODE(50, Bin, "BIN")           \
    OPCODE(51, Bit, "BIT")           \
    OPCODE(52, Limit, "LIMIT")

namespace Op {
enum : int32_t {
#define VELMO_OP_ENUM(code, name, spelling) name = code,
    VELMO_OPCODES(VELMO_OP_ENUM)
#undef VELMO_OP_ENUM
    // Unary operators, reached only through the unary rule.
    Negate = 19,  // -
    Not = 20,     // ! and NOT
    Invert = 21,  // ~
};
}  // namespace Op

}  // namespace velmo
