// Operator and function codes of expression nodes. One list of operators
// and one of functions feed the enum, the spelling table, the functions'
// argument rules and every switch over codes, so they cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// The binary operators. OPERATOR(code, name, spelling)
#define VELMO_OPERATORS(OPERATOR)    \
    OPERATOR(1, Add, "+")            \
    OPERATOR(2, Sub, "-")            \
    OPERATOR(3, Mul, "*")            \
    OPERATOR(4, Div, "/")            \
    OPERATOR(5, Mod, "%")            \
    OPERATOR(6, Shl, "<<")           \
    OPERATOR(7, Shr, ">>")           \
    OPERATOR(8, BitAnd, "&")         \
    OPERATOR(9, BitOr, "|")          \
    OPERATOR(10, BitXor, "^")        \
    OPERATOR(11, Eq, "=")            \
    OPERATOR(12, Ne, "!=")           \
    OPERATOR(13, Lt, "<")            \
    OPERATOR(14, Le, "<=")           \
    OPERATOR(15, Gt, ">")            \
    OPERATOR(16, Ge, ">=")           \
    OPERATOR(17, And, "&&")          \
    OPERATOR(18, Or, "||")

// The built-in functions. FUNCTION(code, name, spelling, fewest, most, form):
// the argument counts it takes, and its form (FunctionForm).
#define VELMO_FUNCTIONS(FUNCTION)                   \
    FUNCTION(22, V, "V", 1, 2, Probe)               \
    FUNCTION(23, I, "I", 1, 1, Probe)               \
    FUNCTION(24, Abs, "ABS", 1, 1, Numeric)         \
    FUNCTION(25, Sqrt, "SQRT", 1, 1, Numeric)       \
    FUNCTION(26, Sin, "SIN", 1, 1, Numeric)         \
    FUNCTION(27, Cos, "COS", 1, 1, Numeric)         \
    FUNCTION(28, Tan, "TAN", 1, 1, Numeric)         \
    FUNCTION(29, Asin, "ASIN", 1, 1, Numeric)       \
    FUNCTION(30, Acos, "ACOS", 1, 1, Numeric)       \
    FUNCTION(31, Atan, "ATAN", 1, 1, Numeric)       \
    FUNCTION(32, Exp, "EXP", 1, 1, Numeric)         \
    FUNCTION(33, Log, "LOG", 1, 1, Numeric)         \
    FUNCTION(34, Log10, "LOG10", 1, 1, Numeric)     \
    FUNCTION(35, Int, "INT", 1, 1, Numeric)         \
    FUNCTION(36, Round, "ROUND", 1, 1, Numeric)     \
    FUNCTION(37, Frac, "FRAC", 1, 1, Numeric)       \
    FUNCTION(38, Min, "MIN", 2, 2, Numeric)         \
    FUNCTION(39, Max, "MAX", 2, 2, Numeric)         \
    FUNCTION(40, Pow, "POW", 2, 2, Numeric)         \
    FUNCTION(41, Deg, "DEG", 1, 1, Numeric)         \
    FUNCTION(42, Rad, "RAD", 1, 1, Numeric)         \
    FUNCTION(43, Asc, "ASC", 1, 1, TextToNumber)    \
    FUNCTION(44, Chr, "CHR", 1, 1, NumberToText)    \
    FUNCTION(45, Len, "LEN", 1, 1, TextToNumber)    \
    FUNCTION(46, Substr, "SUBSTR", 2, 3, TextToText) \
    FUNCTION(47, Adc, "ADC", 3, 3, Numeric)         \
    FUNCTION(48, Dac, "DAC", 3, 3, Numeric)         \
    FUNCTION(49, Bcd, "BCD", 1, 1, Numeric)         \
    FUNCTION(50, Bin, "BIN", 1, 1, Numeric)         \
    FUNCTION(51, Bit, "BIT", 2, 2, Numeric)         \
    FUNCTION(52, Limit, "LIMIT", 3, 3, Numeric)

// What a function takes and gives.
enum class FunctionForm : int32_t {
    None,           // not a function
    Probe,          // V() and I(): NODE names in, a number out
    Numeric,        // numbers in, a number out
    TextToNumber,   // a string in, a number out
    NumberToText,   // a number in, a string out
    TextToText,     // a string and numbers in, a string out
};

namespace Op {
enum : int32_t {
#define VELMO_OP_ENUM(code, name, spelling) name = code,
#define VELMO_FUNCTION_ENUM(code, name, spelling, fewest, most, form) name = code,
    VELMO_OPERATORS(VELMO_OP_ENUM)
    VELMO_FUNCTIONS(VELMO_FUNCTION_ENUM)
#undef VELMO_OP_ENUM
#undef VELMO_FUNCTION_ENUM
    // Unary operators, reached only through the unary rule.
    Negate = 19,  // -
    Not = 20,     // ! and NOT
    Invert = 21,  // ~
};
}  // namespace Op

// A function's form and argument counts.
struct FunctionInfo {
    FunctionForm form = FunctionForm::None;
    int fewest = 0;
    int most = 0;
};

inline constexpr FunctionInfo functionInfo(int32_t op) {
    switch (op) {
#define VELMO_FUNCTION_INFO(code, name, spelling, fewest, most, form) \
    case code: return {FunctionForm::form, fewest, most};
        VELMO_FUNCTIONS(VELMO_FUNCTION_INFO)
#undef VELMO_FUNCTION_INFO
    default: return {};
    }
}

// Every function but ASC, LEN, SUBSTR and CHR takes and gives numbers.
inline constexpr bool takesNumbersOnly(int32_t op) {
    const FunctionForm form = functionInfo(op).form;
    return form == FunctionForm::Numeric || form == FunctionForm::Probe;
}

// The argument count lies within the function's range.
inline constexpr bool arityFits(int32_t op, size_t count) {
    const FunctionInfo info = functionInfo(op);
    return count >= static_cast<size_t>(info.fewest) && count <= static_cast<size_t>(info.most);
}

}  // namespace velmo
