#include "testbench/analogue/element.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmo::analogue {

bool SourceElement::check(std::string& error) const {
    if (!std::isfinite(source.dc) || !std::isfinite(source.acMagnitude) || !std::isfinite(source.acPhaseDegrees)) {
        error = "source " + name + " has a value that is not a finite number";
        return false;
    }
    return true;
}

double SourceElement::valueFor(double time, const LoadState& state) const {
    const double value = state.operatingPoint && source.hasDc ? source.dc : source.waveform.value(time);
    return state.sourceScale * value;
}

std::complex<double> SourceElement::excitation() const {
    return std::polar(source.acMagnitude, source.acPhaseDegrees * std::numbers::pi / 180);
}

// ---- integration ---------------------------------------------------------------

void ReactiveElement::load(double, double*, Stamps& stamps) {
    const LoadState& s = stamps.state();
    // Open (or shorted) at the operating point; its cells are still asked
    // for, so that the transient finds the pattern the operating point
    // analysed. The step's companion from the state at the last accepted
    // time: backward Euler, or the trapezoidal rule.
    if (s.operatingPoint) stampCompanion(0, 0, stamps);
    else if (s.order == 1) stampCompanion(value / s.step, q_[0] / s.step, stamps);
    else stampCompanion(2 * value / s.step, 2 * q_[0] / s.step + i_, stamps);
}

void ReactiveElement::startIntegration(const double* solution) {
    const double q = stored(solution);
    std::fill(std::begin(q_), std::end(q_), q);
    i_ = 0;
}

double storedTruncationStep(const StepHistory& h, double q, double i, const double (&history)[3], double lastDerivative) {
    if (h.points < h.order + 1) return std::numeric_limits<double>::infinity();
    // Divided differences of q over the new point and order + 1 accepted
    // ones, written out for each order: in registers rather than arrays.
    const double t0 = h.now, t1 = h.times[0], t2 = h.times[1];
    const double d01 = (q - history[0]) / (t0 - t1);
    const double d12 = (history[0] - history[1]) / (t1 - t2);
    double top = (d01 - d12) / (t0 - t2);
    if (h.order == 2) {
        const double t3 = h.times[2];
        const double d23 = (history[1] - history[2]) / (t2 - t3);
        const double d13 = (d12 - d23) / (t1 - t3);
        top = (top - d13) / (t0 - t3);
    }
    const double factor = h.order == 1 ? 0.5 : 1.0 / 12;
    const double currentTol = h.abstol + h.reltol * std::max(std::fabs(i), std::fabs(lastDerivative));
    const double chargeTol = h.reltol * std::max({std::fabs(q), std::fabs(history[0]), h.chgtol}) / h.step;
    const double tol = std::max(currentTol, chargeTol);
    double del = h.trtol * tol / std::max(h.abstol, factor * std::fabs(top));
    if (h.order == 2) del = std::sqrt(del);
    return del;
}

double ReactiveElement::truncationStep(const StepHistory& h, const double* solution) const {
    if (h.points < h.order + 1) return std::numeric_limits<double>::infinity();
    const double q = stored(solution);
    // The derivative the step integrated to (current, or voltage).
    const double i = h.order == 1 ? (q - q_[0]) / h.step : 2 * (q - q_[0]) / h.step - i_;
    return storedTruncationStep(h, q, i, q_, i_);
}

void ReactiveElement::acceptIntegration(int order, double step, const double* solution) {
    const double q = stored(solution);
    i_ = order == 1 ? (q - q_[0]) / step : 2 * (q - q_[0]) / step - i_;
    q_[2] = q_[1];
    q_[1] = q_[0];
    q_[0] = q;
}

}  // namespace velmo::analogue
