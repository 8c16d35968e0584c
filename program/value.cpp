#include "program/value.h"

#include <cstdio>

namespace velmo {

void appendNumber(std::string& out, double x) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.10g", x);
    out.append(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string formatNumber(double x) {
    std::string s;
    appendNumber(s, x);
    return s;
}

std::string valueText(const Value& v) { return v.isString ? v.text : formatNumber(v.number); }

bool valuesEqual(const Value& a, const Value& b) {
    if (!a.isEdge && !b.isEdge) {
        if (!a.isString && !b.isString) return a.number == b.number;
        return valueText(a) == valueText(b);
    }
    if (a.isEdge && b.isEdge) return a.number == b.number && a.prevLevel == b.prevLevel;
    const Value& edge = a.isEdge ? a : b;
    const Value& plain = a.isEdge ? b : a;
    if (plain.prevLevel == -2) return false;
    return ((plain.number != 0) == (edge.number != 0)) &&
           ((plain.prevLevel != 0) == (edge.prevLevel != 0));
}

}  // namespace velmo
