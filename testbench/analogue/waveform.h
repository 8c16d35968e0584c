// The value of an independent source over time, in the forms SPICE gives
// them: DC, PULSE, PWL, SIN and EXP, with ngspice's defaults for the
// parameters left out (the rise and fall times and the EXP time constants
// default to the analysis' TSTEP, the pulse width and period and the SIN
// frequency to its TSTOP). The corners of PULSE, PWL and EXP and the start
// of a delayed SIN are breakpoints: the transient lands a timepoint on each.
#pragma once

#include <string>
#include <vector>

namespace velmo::analogue {

class Waveform {
public:
    enum class Shape { Dc, Pulse, Pwl, Sin, Exp };

    Waveform() = default;
    static Waveform constant(double value);
    // `parameters` as written in the source card, in SPICE order; for PWL
    // the time/value pairs. Returns false and says why when the count is
    // wrong or the PWL times do not rise.
    static bool make(Shape shape, std::vector<double> parameters, Waveform& out, std::string& error);

    Shape shape() const { return shape_; }
    // The parameters left out take the analysis' step and stop time.
    void setAnalysisTimes(double step, double stop);
    double value(double time) const;
    // The earliest breakpoint later than `time` (by more than a rounding
    // error), or infinity.
    double nextBreakpoint(double time) const;

private:
    double parameter(size_t index, double fallback) const;
    // PULSE and SIN take 0 as "not given", as ngspice does.
    double parameterOrDefault(size_t index, double fallback) const;
    // PWL: the index of the first point whose time is not before `time`.
    size_t firstPointAtOrAfter(double time) const;

    Shape shape_ = Shape::Dc;
    std::vector<double> parameters_{0.0};
    double step_ = 0;   // the analysis' TSTEP and TSTOP, for the defaults
    double stop_ = 0;
};

}  // namespace velmo::analogue
