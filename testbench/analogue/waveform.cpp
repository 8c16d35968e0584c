/*
 * Evaluates a source's waveform at a time and finds the next corner in it after a time. A waveform
 * is a shape and a flat list of numbers, which make checks once, so that the evaluation can index
 * the required ones without testing. Optional ones are filled in at each call from the analysis
 * times, so setAnalysisTimes has to come before value and nextBreakpoint wherever a default
 * depends on them. Both functions must derive the same defaults, or the breakpoints would miss the
 * corners of the curve.
 */
#include "testbench/analogue/waveform.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace velmo::analogue {

namespace {

constexpr double never = std::numeric_limits<double>::infinity();

struct Arity {
    size_t least, most;
    const char* name;
};

// The least count is what lets value read the first one or two parameters directly. The name
// doubles as the syntax shown in make's errors.
Arity arityOf(Waveform::Shape shape) {
    switch (shape) {
    case Waveform::Shape::Dc: return {1, 1, "DC"};
    case Waveform::Shape::Pulse: return {2, 7, "PULSE(V1 V2 [TD [TR [TF [PW [PER]]]]])"};
    case Waveform::Shape::Sin: return {2, 6, "SIN(VO VA [FREQ [TD [THETA [PHASE]]]])"};
    case Waveform::Shape::Exp: return {2, 6, "EXP(V1 V2 [TD1 [TAU1 [TD2 [TAU2]]]])"};
    case Waveform::Shape::Pwl: return {2, std::numeric_limits<size_t>::max(), "PWL(T1 V1 [T2 V2 ...])"};
    }
    return {1, 1, ""};
}

}  // namespace

Waveform Waveform::constant(double value) {
    Waveform w;
    w.parameters_ = {value};
    return w;
}

// On failure `out` keeps its old contents, since it is assigned only after the last check has
// passed.
bool Waveform::make(Shape shape, std::vector<double> parameters, Waveform& out, std::string& error) {
    const Arity arity = arityOf(shape);
    if (parameters.size() < arity.least || parameters.size() > arity.most) {
        error = std::string("wrong number of values for ") + arity.name;
        return false;
    }
    // This comes before the order tests below because a NaN would slip through them: each
    // comparison with it is false.
    for (double p : parameters)
        if (!std::isfinite(p)) {
            error = std::string("a value of ") + arity.name + " is not a finite number";
            return false;
        }
    // PULSE's TR, TF, PW and PER are spans of time.
    if (shape == Shape::Pulse)
        for (size_t i = 3; i < parameters.size(); ++i)
            if (parameters[i] < 0) {
                // The loop starts at index 3, so a negative TD is let through.
                error = "PULSE's TR, TF, PW and PER must not be negative";
                return false;
            }
    if (shape == Shape::Pwl) {
        if (parameters.size() % 2 != 0) {
            error = "PWL needs time/value pairs";
            return false;
        }
        // Equal times pass and make a step: with PWL(0 0 1 0 1 5) the value at 1 is still 0, and
        // just after it 5.
        for (size_t i = 2; i < parameters.size(); i += 2)
            if (parameters[i] < parameters[i - 2]) {
                error = "PWL times must not go back (" + std::to_string(parameters[i]) + " after " +
                        std::to_string(parameters[i - 2]) + ")";
                return false;
            }
    }
    out.shape_ = shape;
    out.parameters_ = std::move(parameters);
    return true;
}

void Waveform::setAnalysisTimes(double step, double stop) {
    step_ = step;
    stop_ = stop;
}

double Waveform::parameter(size_t index, double fallback) const {
    return index < parameters_.size() ? parameters_[index] : fallback;
}

// An absent parameter is read as 0 first, so that a missing one and a written 0 take the same path
// to the fallback.
double Waveform::parameterOrDefault(size_t index, double fallback) const {
    const double p = parameter(index, 0.0);
    return p != 0.0 ? p : fallback;
}

double Waveform::value(double time) const {
    switch (shape_) {
    case Shape::Dc: return parameters_[0];
    case Shape::Pulse: {
        const double v1 = parameters_[0], v2 = parameters_[1];
        const double td = parameter(2, 0.0);
        const double tr = parameterOrDefault(3, step_), tf = parameterOrDefault(4, step_);
        const double pw = parameterOrDefault(5, stop_), per = parameterOrDefault(6, stop_);
        double t = time - td;
        // Folds later periods onto the first: with TD 1 and PER 10, time 13 gives t = 12, then 2.
        // A period of 0, as when PER is left out and no stop time is set, means no repetition.
        if (per > 0 && t > per) t -= per * std::floor(t / per);
        // These tests also guard the divisions below: a positive t is below tr only if tr is
        // positive, and the falling edge is reached only if tf is. With PULSE(0 5 1 2 2 4 10),
        // time 8 gives t = 7, one unit into the fall, and 5 - 5 * 1 / 2 = 2.5.
        if (t <= 0 || t >= tr + pw + tf) return v1;
        if (t >= tr && t <= tr + pw) return v2;
        if (t < tr) return v1 + (v2 - v1) * t / tr;
        return v2 + (v1 - v2) * (t - tr - pw) / tf;
    }
    case Shape::Sin: {
        const double vo = parameters_[0], va = parameters_[1];
        // Left out, the frequency gives one cycle over the whole analysis; without a stop time it
        // is 0 and not a division by zero.
        const double freq = parameterOrDefault(2, stop_ > 0 ? 1.0 / stop_ : 0.0);
        const double td = parameter(3, 0.0), theta = parameter(4, 0.0);
        const double phase = parameter(5, 0.0) * std::numbers::pi / 180.0;
        // Until TD the source holds the value the wave starts from, so there is no jump at TD.
        if (time <= td) return vo + va * std::sin(phase);
        const double t = time - td;
        return vo + va * std::sin(2 * std::numbers::pi * freq * t + phase) * std::exp(-t * theta);
    }
    case Shape::Exp: {
        const double v1 = parameters_[0], v2 = parameters_[1];
        const double td1 = parameter(2, 0.0);
        const double tau1 = parameterOrDefault(3, step_);
        const double td2 = parameterOrDefault(4, td1 + step_);
        const double tau2 = parameterOrDefault(5, step_);
        double v = v1;
        // The second exponential is added to the first, which goes on running. With EXP(0 5 0 1 1
        // 1), time 2 gives about 4.32 - 3.16 = 1.16.
        if (time > td1) v += (v2 - v1) * (1 - std::exp(-(time - td1) / tau1));
        if (time > td2) v += (v1 - v2) * (1 - std::exp(-(time - td2) / tau2));
        return v;
    }
    case Shape::Pwl: {
        const size_t n = parameters_.size() / 2;
        if (time <= parameters_[0]) return parameters_[1];
        // The time is past the first point here, so i is at least 1 and the indices of the point
        // before it cannot wrap below zero.
        const size_t i = firstPointAtOrAfter(time);
        if (i == n) return parameters_[2 * n - 1];
        const double t0 = parameters_[2 * i - 2], t1 = parameters_[2 * i];
        const double v0 = parameters_[2 * i - 1], v1 = parameters_[2 * i + 1];
        return t1 > t0 ? v0 + (v1 - v0) * (time - t0) / (t1 - t0) : v1;
    }
    }
    return 0;
}

double Waveform::nextBreakpoint(double time) const {
    switch (shape_) {
    case Shape::Dc: return never;
    case Shape::Pulse: {
        const double td = parameter(2, 0.0);
        if (time < td) return td;
        const double tr = parameterOrDefault(3, step_), tf = parameterOrDefault(4, step_);
        const double pw = parameterOrDefault(5, stop_), per = parameterOrDefault(6, stop_);
        const double corners[] = {0.0, tr, tr + pw, tr + pw + tf};
        // The index of the period that holds `time`. With PULSE(0 5 1 2 2 4 10) the corners are at
        // 1, 3, 7 and 9; from time 9 none of them is later, and the second pass finds 11.
        const double first = per > 0 ? std::floor((time - td) / per) : 0.0;
        // This period's corners, then the next period's (where the period
        // is so short against the time that k + 1 is k, there is no next).
        for (int next = 0; next < 2; ++next)
            for (double c : corners) {
                const double at = td + (first + next) * per + c;
                if (at > time) return at;
            }
        return never;
    }
    case Shape::Sin: {
        const double td = parameter(3, 0.0);
        return td > time ? td : never;
    }
    case Shape::Exp: {
        const double td1 = parameter(2, 0.0);
        const double td2 = parameterOrDefault(4, td1 + step_);
        if (td1 > time) return td1;
        return td2 > time ? td2 : never;
    }
    case Shape::Pwl: {
        // The first point later than `time`: after those at it.
        size_t i = firstPointAtOrAfter(time);
        while (i < parameters_.size() / 2 && parameters_[2 * i] <= time) ++i;
        return i < parameters_.size() / 2 ? parameters_[2 * i] : never;
    }
    }
    return never;
}

// A binary search, so that a long PWL costs its logarithm per timepoint.
size_t Waveform::firstPointAtOrAfter(double time) const {
    size_t lo = 0, hi = parameters_.size() / 2;
    // Points before lo are earlier than `time`, and points from hi on are not. When no point
    // qualifies the result is the number of points, which callers must test before indexing.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (parameters_[2 * mid] < time) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace velmo::analogue
