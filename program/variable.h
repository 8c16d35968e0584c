// The variable table: every name a script can read or write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program/rounding.h"
#include "program/value.h"

namespace velmo {

struct Expr;

enum class VarClass : int32_t {
    Int = 0,        // INT, INTEGER, IPROP, bus variables; stores truncate
    Float = 1,      // FLOAT, REAL, TIME declarations, NPROP, TPROP
    Bool = 2,       // BOOL, BOOLEAN; stored as 0/1
    String = 3,     // STRING; always strings
    Pin = 4,        // PIN: reads and drives the part's digital pins
    Constant = 5,   // predefined constants
    EventId = 6,    // EVTID
    Time = 7,       // TIME, REALTIME, EVTTIME
    Random = 8,     // RANDOM
    TdScale = 9,    // TDSCALE
    Node = 10,      // NODE: analogue inputs, outputs and SENSE elements
    DateField = 11, // YEAR ... WEEKDAY
    Control = 12,   // CONTROL: read from the control's bus pins
    Power = 13,     // POWER: a supply pin shown on the part only
};

struct Variable {
    std::string name;           // script name, upper case
    std::string pinName;        // part pin / node / property it binds to (ALIAS target)
    VarClass cls = VarClass::Int;
    bool builtin = false;       // predefined by the system; a script may redeclare it
    bool isProperty = false;    // NPROP, IPROP, TPROP: start value from a part property
    bool isArray = false;       // declared with bounds
    int32_t low = 0;            // lowest index
    int32_t high = 0;           // highest index
    int32_t firstPin = -1;      // PIN: pin number of element `low`
    int32_t nodeA = -1;         // NODE: first node number
    int32_t nodeB = -1;         // NODE: second node number, -1 none
    int32_t output = -1;        // NODE output: index into Program::outputs / ramps
    int32_t sense = -1;         // NODE SENSE: index into Program::senses
    int32_t sub = 0;            // DateField: which field; Control: index of the control
    // Storage of element `low`, the others follow: in Runtime::cells for the
    // stored classes, in Program::constants for Constant and Power; -1 for
    // the classes that have none.
    int32_t firstCell = -1;
    const Expr* init = nullptr; // default value expression, owned by Program::defaults

    int32_t cellCount() const { return isArray ? high - low + 1 : 1; }
    int32_t line = 0;           // line of the declaration; 0 for predefined names
};

// INT and FLOAT cells only ever hold plain numbers (every store sets the
// number alone), so their reads need no Value.
inline bool holdsNumbers(VarClass cls) { return cls == VarClass::Int || cls == VarClass::Float; }
// An INT or FLOAT scalar: one cell, read as a plain number.
inline bool isNumberScalar(const Variable& var) { return holdsNumbers(var.cls) && !var.isArray; }

// Whether element i = nearestIndex(x) lies outside `var`; a NaN index
// names no element at all.
inline bool indexOutside(const Variable& var, int32_t i, double x) {
    return i < var.low || i > var.high || (i == kNanIndex && std::isnan(x));
}

// The classes whose cells are script state: written at run time, and put
// back when an analogue evaluation is undone.
inline bool isStoredClass(VarClass cls) {
    return cls == VarClass::Int || cls == VarClass::Float || cls == VarClass::Bool || cls == VarClass::String ||
           cls == VarClass::EventId;
}

// A NODE output's commanded value over time: `from` until t0, a linear slew
// to `to` at t1, `to` afterwards.
struct OutputRamp {
    double from = 0;
    double to = 0;
    double t0 = 0;
    double t1 = 0;

    double valueAt(double x) const {
        if (x >= t1 || t1 <= t0) return to;
        if (x <= t0) return from;
        return from + (to - from) * (x - t0) / (t1 - t0);
    }
};

// A CONTROL knob: its range, step and unit, and the bus pins that carry it.
struct ControlRecord {
    std::string pinName;    // name under which the part shows the control
    double start = 0;       // declared start value
    double step = 1;        // amount of one button press
    double min = 0;         // lowest value
    double max = 100;       // highest value
    int32_t firstPin = -1;  // first bus pin number
    int32_t pinCount = 0;   // 20 for the first CONTROL, 16 for the others
    char letter = 0;        // 'A', 'B' or 'C'
    std::string unit;       // unit text, at most 12 bytes
};

}  // namespace velmo
