// Filling a Value in place. Evaluation reuses the caller's Value, so these
// touch the string only when one is involved: numeric results never
// allocate and never free.
#pragma once

#include "program/value.h"

namespace velmo {

inline void setNumber(Value& v, double x) {
    v.number = x;
    if (v.isString) {
        v.isString = false;
        v.text.clear();
    }
    v.prevLevel = -2;
    v.isEdge = false;
    v.strength = -1;
}

// Makes `v` a string; the caller then fills v.text.
inline void makeText(Value& v) {
    v.number = 0;
    v.isString = true;
    v.text.clear();
    v.prevLevel = -2;
    v.isEdge = false;
    v.strength = -1;
}

inline void copyValue(Value& dst, const Value& src) {
    if (src.isString || dst.isString) {
        dst = src;
        return;
    }
    dst.number = src.number;
    dst.prevLevel = src.prevLevel;
    dst.isEdge = src.isEdge;
    dst.strength = src.strength;
}

}  // namespace velmo
