#include "interpreter/system_values.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

void readPinValue(Runtime& rt, int32_t pin, Value& out) {
    int previous = -1;
    const int level = rt.host->readPin(pin, previous);
    setNumber(out, level == 1 ? 1 : 0);
    out.prevLevel = previous == 1 ? 1 : 0;
}

bool pinIsHigh(Runtime& rt, int32_t pin) {
    int previous = -1;
    return rt.host->readPin(pin, previous) == 1;
}

uint32_t nextRandom(Runtime& rt) {
    // The classic linear congruential generator, reduced to 15 bits plus one
    // so the state itself is the value the script sees.
    const uint32_t next = ((rt.script.randomSeed * 214013u + 2531011u) >> 16 & 0x7FFFu) + 1u;
    rt.script.randomSeed = next;
    return next;
}

uint32_t seedFor(double x) { return static_cast<uint32_t>(toInt64(x) & 0x7FFF) + 1u; }

namespace {

// YEAR ... WEEKDAY: the wall-clock moment of boot advanced by the script time.
double calendarField(Runtime& rt, int32_t field) {
    const double seconds = std::floor(rt.effects->scriptTime()) + static_cast<double>(rt.bootTime);
    const auto moment = static_cast<std::time_t>(toInt64(seconds));
    const std::tm* local = std::localtime(&moment);
    if (local == nullptr) return 0;
    switch (field) {
    case 0: return local->tm_year + 1900;
    case 1: return local->tm_mon + 1;
    case 2: return local->tm_mday;
    case 3: return local->tm_hour;
    case 4: return local->tm_min;
    case 5: return local->tm_sec;
    case 6: return local->tm_wday == 0 ? 7 : local->tm_wday;
    default: return 0;
    }
}

// A CONTROL knob: the code on its bus pins scaled into min ... max, with no
// more decimals than the bus resolution justifies.
double controlValue(Runtime& rt, const ControlRecord& control) {
    const int32_t bits = std::clamp(control.pinCount, 0, 62);
    if (bits == 0) return control.min;
    uint64_t raw = 0;
    for (int32_t i = 0; i < bits; ++i)
        if (pinIsHigh(rt, control.firstPin + i)) raw |= uint64_t{1} << i;
    const double step = (control.max - control.min) / static_cast<double>((uint64_t{1} << bits) - 1);
    double value = control.min + static_cast<double>(raw) * step;
    const double resolution = std::fabs(step);
    if (resolution > 0 && resolution < 1) {
        const double scale = std::pow(10.0, std::floor(-std::log10(resolution)));
        value = std::round(value * scale) / scale;
    }
    return value;
}

}  // namespace

double computedValue(Runtime& rt, const Variable& var) {
    switch (var.cls) {
    case VarClass::Time: return rt.effects->scriptTime();
    case VarClass::Random: return nextRandom(rt);
    case VarClass::TdScale: return rt.host->tdScale();
    case VarClass::Node:
        if (var.output >= 0) return rt.effects->outputValue(var.output);
        return rt.effects->nodeVoltage(var.nodeA);
    case VarClass::DateField: return calendarField(rt, var.sub);
    case VarClass::Control:
        if (var.sub < 0 || var.sub >= static_cast<int32_t>(rt.program.controls.size())) return 0;
        return controlValue(rt, rt.program.controls[var.sub]);
    default: return 0;
    }
}

}  // namespace velmo
