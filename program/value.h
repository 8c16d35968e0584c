// One run-time value: a number (64-bit float) or a string, with the
// pin-level, edge and drive-strength information that pin readings and the
// named constants carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

struct Value {
    double number = 0;        // numeric value; integers are doubles too
    std::string text;         // string value (empty for numbers)
    bool isString = false;    // the value is a string; `number` is 0
    int32_t prevLevel = -2;   // previous logic level of a pin reading or edge; -2 none
    bool isEdge = false;      // an edge constant (POSEDGE, NEGEDGE, FT, ...)
    int32_t strength = -1;    // drive code of a strength constant (SHI, WLO, ...); -1 none

    static Value ofNumber(double x) { Value v; v.number = x; return v; }
    static Value ofText(std::string s) {
        Value v;
        v.text = std::move(s);
        v.isString = true;
        return v;
    }
};

// Where a prepared form finds a cell: its byte offset in the part's array
// of cells, so that the number is one addition away from the array's start
// (an index would cost a multiplication by the size of a Value each time).
using CellOffset = int64_t;
inline CellOffset cellOffset(int32_t index) {
    return static_cast<CellOffset>(index) * static_cast<CellOffset>(sizeof(Value));
}
inline int32_t cellIndexAt(CellOffset offset) {
    return static_cast<int32_t>(offset / static_cast<CellOffset>(sizeof(Value)));
}
inline double& numberAt(Value* cells, CellOffset offset) {
    return reinterpret_cast<Value*>(reinterpret_cast<char*>(cells) + offset)->number;
}
inline double numberAt(const Value* cells, CellOffset offset) {
    return reinterpret_cast<const Value*>(reinterpret_cast<const char*>(cells) + offset)->number;
}
inline const Value& valueAt(const Value* cells, CellOffset offset) {
    return *reinterpret_cast<const Value*>(reinterpret_cast<const char*>(cells) + offset);
}
inline Value& valueAt(Value* cells, CellOffset offset) {
    return *reinterpret_cast<Value*>(reinterpret_cast<char*>(cells) + offset);
}

// Number to text with 10 significant digits ("%.10g"): 2/3 gives
// 0.6666666667, 12345678901 gives 1.23456789e+10.
std::string formatNumber(double x);
// Appends formatNumber(x) to `out` without a temporary string.
void appendNumber(std::string& out, double x);
// Writes formatNumber(x) into `buffer`, which holds kNumberTextMax bytes,
// and returns its length; for hot paths that must not allocate.
inline constexpr size_t kNumberTextMax = 32;
size_t formatNumberInto(double x, char* buffer);
// The text of a value: strings as they are, numbers by formatNumber.
std::string valueText(const Value& v);
// `text` as a message may carry it: control characters (below 32, and
// 127) as \xNN escapes, since the simulator's log would cut a message at
// a NUL or break it at a line feed; every other byte unchanged.
std::string printableText(std::string_view text);
// The same without allocating: a number's text is written into `buffer`
// (kNumberTextMax bytes), a string's is viewed where it stands.
inline std::string_view valueTextInto(const Value& v, char* buffer) {
    if (v.isString) return v.text;
    return {buffer, formatNumberInto(v.number, buffer)};
}

// A number with no previous level, edge or drive strength: what arithmetic
// makes, and all that the numeric instructions handle.
inline bool isPlainNumber(const Value& v) {
    return !v.isString && v.prevLevel == -2 && !v.isEdge && v.strength == -1;
}

// A string is true when not empty; a number when not 0 (NaN is true).
inline bool isTrue(const Value& v) { return v.isString ? !v.text.empty() : v.number != 0; }

// Equality of = and <>, and of SWITCH: numbers numerically, otherwise by
// text; edges by level and previous level.
bool valuesEqual(const Value& a, const Value& b);

}  // namespace velmo
