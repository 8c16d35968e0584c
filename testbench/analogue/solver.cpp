#include "testbench/analogue/solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace velmo::analogue {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// A residual this small is rounding, whichever way it moves.
constexpr double settledResidual = 1e-9;
// Gmin or source stepping that creeps (each step solved slowly, the next
// made smaller) gives up after this many solves rather than for hours.
constexpr int mostSteppingSolves = 1000;

std::string secondsText(double seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g s", seconds);
    return text;
}

}  // namespace

Solver::Solver(Circuit& circuit, SolverOptions options) : circuit_(circuit), options_(options) { assignRows(); }

void Solver::assignRows() {
    rows_ = circuit_.nodeCount();
    elementLoads_.clear();
    integrating_.clear();
    breaking_.clear();
    watching_.clear();
    // Elements without a state load first, in the circuit's order, then
    // those that integrate one.
    for (const auto& e : circuit_.elements()) {
        if (e->hasBranch()) e->branch = ++rows_;
        if (!e->integrates()) elementLoads_.push_back(e.get());
        if (e->hasBreakpoints()) breaking_.push_back(e.get());
        if (e->watchesTimepoints()) watching_.push_back(e.get());
    }
    for (const auto& e : circuit_.elements())
        if (e->integrates()) {
            elementLoads_.push_back(e.get());
            integrating_.push_back(e.get());
        }
    voltageRow_.assign(rows_ + 1, 0);
    std::fill(voltageRow_.begin(), voltageRow_.begin() + circuit_.nodeCount() + 1, 1);
    for (const auto& e : circuit_.elements())
        if (e->hasInternalNode()) {
            e->internal = ++rows_;
            voltageRow_.push_back(1);
        }
    linearElements_ = std::all_of(circuit_.elements().begin(), circuit_.elements().end(),
                                  [](const auto& e) { return e->linear(); });
    matrix_.resize(rows_);
    rhs_.assign(rows_ + 1, 0.0);
    x_.assign(rows_ + 1, 0.0);
    previous_ = x_;
}

double* Solver::matrix(int row, int column) { return matrix_.at(row, column); }

double* Solver::rhs(int node) {
    if (node <= 0 || node > rows_) {
        rhsSink_ = 0;
        return &rhsSink_;
    }
    return &rhs_[node];
}

void Solver::requestTimepoint(double time) {
    if (std::isfinite(time) && time > time_) requested_.insert(time);
}

std::complex<double>* Solver::complexMatrix(int, int) {
    complexSink_ = {};
    return &complexSink_;
}

std::complex<double>* Solver::complexRhs(int) {
    complexSink_ = {};
    return &complexSink_;
}

void Solver::load(double time) {
    matrix_.clearValues();
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
    limited_ = false;
    for (Device* element : elementLoads_) element->load(time, x_.data(), *this);
    for (Device* device : circuit_.devices()) device->load(time, x_.data(), *this);
    if (diagonalGmin_ > 0)
        for (int row = 1; row <= rows_; ++row)
            if (voltageRow_[row]) *matrix_.at(row, row) += diagonalGmin_;
    // An .ic holds its node through 10 GS, against which the rest of the
    // circuit's pull on it is lost in the rounding.
    if (holdInitial_)
        for (const InitialCondition& ic : initial_) {
            constexpr double hold = 1e10;
            *matrix_.at(ic.node, ic.node) += hold;
            *rhs(ic.node) += hold * ic.volts * loadState_.sourceScale;
        }
}

double Solver::searchBetween(double time) {
    // Golden-section search of the residual along the step from from_ to
    // x_ (t from 0 to 1): the residual of a clamp is least, and 0, where
    // the step crosses its linear range, however narrow a high gain makes
    // that. Each probe is one load.
    direction_.resize(x_.size());
    for (size_t row = 0; row < x_.size(); ++row) direction_[row] = x_[row] - from_[row];
    const auto probe = [&](double t) {
        for (int row = 1; row <= rows_; ++row) x_[row] = from_[row] + t * direction_[row];
        ++stats_.lineSearchLoads;
        load(time);
        return residual();
    };
    constexpr double golden = 0.6180339887498949;
    constexpr int probes = 48;   // narrows the step to 1e-10 of itself
    double a = 0, b = 1;
    double c = b - golden * (b - a), d = a + golden * (b - a);
    double rc = probe(c), rd = probe(d);
    for (int k = 0; k < probes && std::min(rc, rd) > settledResidual; ++k) {
        if (rc < rd) {
            b = d;
            d = c;
            rd = rc;
            c = b - golden * (b - a);
            rc = probe(c);
        } else {
            a = c;
            c = d;
            rc = rd;
            d = a + golden * (b - a);
            rd = probe(d);
        }
    }
    // The system is left loaded at the best point found.
    if (rc < rd) return probe(c);
    return rd;
}

double Solver::residual() {
    matrix_.multiply(x_, product_);
    double sum = 0;
    for (int row = 1; row <= rows_; ++row) sum += (product_[row] - rhs_[row]) * (product_[row] - rhs_[row]);
    return std::sqrt(sum);
}

bool Solver::newton(double time, Mode mode, int iterations, double sourceScale) {
    // Devices may be attached after the solver is made.
    const std::vector<Device*>& devices = circuit_.devices();
    const bool linear = linearElements_ &&
                        std::all_of(devices.begin(), devices.end(), [](const Device* d) { return d->linear(); });
    loadState_ = {mode == Mode::Dc, sourceScale, order_, step_, options_.gmin};
    std::vector<double>& next = next_;
    std::vector<double>& lastRhs = lastRhs_;
    lastRhs.clear();
    singular_ = false;
    moving_.clear();
    // Newton damped by a line search: when two iterates in a row leave the
    // system no nearer solved than the ones they came from (an output
    // clamped at a rail, whose linearisation points at the other rail, and
    // back), the second is replaced by the point between it and the one
    // before where the residual is least. Loads at a
    // limited junction voltage say nothing of the residual at the iterate,
    // and are taken as they are.
    double fromResidual = infinity;
    bool fromLimited = true;
    int stalledSteps = 0;
    for (int iteration = 1; iteration <= iterations; ++iteration) {
        ++stats_.newtonIterations;
        load(time);
        // The devices stamped what they stamped before: the system is the
        // one x_ solves, so x_ has converged (a part whose outputs do not
        // follow the iterate costs one factorisation per timepoint).
        if (iteration > 1 && !limited_ && rhs_ == lastRhs && matrix_.sameAsFactored()) {
            moving_.clear();
            return true;
        }
        if (!linear) {
            double r = residual();
            const bool stalled =
                iteration > 1 && !limited_ && !fromLimited && r >= fromResidual && r > settledResidual;
            // One such step is let be: the next linearisation, where the
            // inputs have already moved, often lands at once (an output of
            // a steep curve, far out on its flat).
            stalledSteps = stalled ? stalledSteps + 1 : 0;
            if (stalledSteps >= 2) {
                r = searchBetween(time);
                lastRhs.clear();
                stalledSteps = 0;
            }
            fromResidual = r;
            fromLimited = limited_;
            from_ = x_;
        }
        if (!matrix_.factor()) {
            singular_ = true;
            return false;
        }
        lastRhs = rhs_;
        next = rhs_;
        matrix_.solve(next);
        moving_.clear();
        for (int row = 1; row <= rows_; ++row) {
            const double now = next[row], before = x_[row];
            if (!std::isfinite(now)) {
                moving_.push_back(row);
                continue;
            }
            const double floor = voltageRow_[row] ? options_.vntol : options_.abstol;
            if (std::fabs(now - before) > options_.reltol * std::max(std::fabs(now), std::fabs(before)) + floor)
                moving_.push_back(row);
        }
        const bool finite = std::all_of(next.begin(), next.end(), [](double v) { return std::isfinite(v); });
        if (!finite) return false;
        x_.swap(next);
        // A device's stamps may depend on the iterate: its last solve must
        // have changed nothing. Linear elements are right the first time.
        if (linear || (iteration > 1 && moving_.empty() && !limited_)) return true;
    }
    return false;
}

std::string Solver::unknownName(int row) const {
    if (row >= 1 && row <= circuit_.nodeCount()) return "V(" + circuit_.nodeName(row) + ")";
    for (const auto& e : circuit_.elements()) {
        if (e->branch == row && row != 0) return "I(" + e->name + ")";
        if (e->internal == row && row != 0) return "V(" + e->name + " inside)";
    }
    return "row " + std::to_string(row);
}

std::string Solver::unknownList(const std::vector<int>& rows) const {
    std::string text;
    const size_t shown = std::min<size_t>(rows.size(), 8);
    for (size_t k = 0; k < shown; ++k) text += (k ? ", " : "") + unknownName(rows[k]);
    if (rows.size() > shown) text += " and " + std::to_string(rows.size() - shown) + " more";
    return text;
}

std::string Solver::describeFailure(double time) const {
    if (singular_) {
        const std::vector<int> floating = matrix_.floatingUnknowns();
        std::string text = "singular matrix at t = " + secondsText(time);
        if (!floating.empty()) text += ": nothing ties " + unknownList(floating) + " to ground";
        return text;
    }
    if (moving_.empty()) return "no convergence at t = " + secondsText(time);
    return "no convergence at t = " + secondsText(time) + ": " + unknownList(moving_) + " did not settle";
}

bool Solver::operatingPoint(std::string& error) {
    std::fill(x_.begin(), x_.end(), 0.0);
    return solveOperatingPoint(error);
}

void Solver::acceptOperatingPoint() {
    for (Device* element : watching_) element->accept(0, x_.data());
    for (Device* device : circuit_.devices()) device->accept(0, x_.data());
}

bool Solver::solveOperatingPoint(std::string& error) {
    if (newton(0, Mode::Dc, options_.dcIterations, 1.0)) return true;
    if (singular_) {
        error = "operating point: " + describeFailure(0);
        return false;
    }
    const std::string direct = describeFailure(0);
    if (gminStepping() || sourceStepping()) return true;
    error = "operating point: " + direct;
    return false;
}

// A conductance from every node to ground makes the system nearly linear
// and its solution near 0; each solution starts the next with less of it,
// down to GMIN, and then none. The fall is quickened while the steps come
// easily and slowed (from the last good one) where one fails.
bool Solver::gminStepping() {
    std::fill(x_.begin(), x_.end(), 0.0);
    std::vector<double> good = x_;
    const double target = options_.gmin;
    constexpr double fastest = 10;
    double factor = fastest, last = 1e-2;
    diagonalGmin_ = last / factor;
    for (int solves = 0;; ++solves) {
        if (solves == mostSteppingSolves) {
            diagonalGmin_ = 0;
            return false;
        }
        const int64_t before = stats_.newtonIterations;
        if (newton(0, Mode::Dc, options_.dcIterations, 1.0)) {
            if (diagonalGmin_ <= target) break;
            good = x_;
            const int64_t taken = stats_.newtonIterations - before;
            if (taken <= options_.dcIterations / 4) factor = std::min(factor * std::sqrt(factor), fastest);
            if (taken > 3 * options_.dcIterations / 4) factor = std::sqrt(factor);
            last = diagonalGmin_;
            if (diagonalGmin_ < factor * target) {
                factor = diagonalGmin_ / target;
                diagonalGmin_ = target;
            } else {
                diagonalGmin_ /= factor;
            }
        } else {
            if (factor < 1.00005 || singular_) {
                diagonalGmin_ = 0;
                return false;
            }
            factor = std::sqrt(std::sqrt(factor));
            diagonalGmin_ = last / factor;
            x_ = good;
        }
    }
    diagonalGmin_ = 0;
    return newton(0, Mode::Dc, options_.dcIterations, 1.0);
}

// Every source raised from 0 to its value, each solution the start of the
// next, the rise halved where one fails.
bool Solver::sourceStepping() {
    std::fill(x_.begin(), x_.end(), 0.0);
    std::vector<double> good = x_;
    double scale = 0, rise = 0.1;
    for (int solves = 0; scale < 1; ++solves) {
        if (solves == mostSteppingSolves) return false;
        const double target = std::min(1.0, scale + rise);
        if (newton(0, Mode::Dc, options_.dcIterations, target)) {
            scale = target;
            good = x_;
            rise = std::min(rise * 2, 0.25);
        } else {
            x_ = good;
            rise /= 2;
            if (rise < 1e-7 || singular_) return false;
        }
    }
    return true;
}

bool Solver::startTransient(const TransientSpec& spec, std::string& error) {
    if (!(spec.stop > 0) || !(spec.step > 0) || !std::isfinite(spec.stop) || spec.maxStep < 0) {
        error = "the transient needs a step and a stop time greater than 0";
        return false;
    }
    spec_ = spec;
    for (const auto& e : circuit_.elements()) e->setAnalysisTimes(spec.step, spec.stop);
    maxStep_ = spec.maxStep > 0 ? spec.maxStep : std::min(spec.step, spec.stop / 50);
    // A step cannot be shorter than one tick of the clock beside.
    minStep_ = std::max(1e-11 * maxStep_, options_.tick);
    minBreak_ = 5e-5 * maxStep_;
    time_ = 0;
    requested_.clear();
    eventLanding_ = infinity;
    std::fill(x_.begin(), x_.end(), 0.0);
    if (spec.useInitialConditions) {
        for (const InitialCondition& ic : initial_) x_[ic.node] = ic.volts;
    } else {
        holdInitial_ = true;
        const bool solved = solveOperatingPoint(error);
        holdInitial_ = false;
        if (!solved) return false;
    }
    for (Device* e : integrating_) e->startIntegration(x_.data());
    previous_ = x_;
    times_[0] = 0;
    history_ = 1;
    afterBreak_ = true;
    order_ = 1;
    proposed_ = std::min(spec.stop / 100, spec.step) / 10;
    acceptOperatingPoint();
    return true;
}

void Solver::discontinuity() {
    afterBreak_ = true;
    order_ = 1;
}

double Solver::nextBreakpoint(double after) const {
    double next = spec_.stop;
    for (const Device* e : breaking_) next = std::min(next, e->nextBreakpoint(after));
    const auto request = requested_.upper_bound(after);
    if (request != requested_.end()) next = std::min(next, *request);
    return next;
}

double Solver::onTicks(double time) const {
    const double tick = options_.tick;
    if (tick <= 0) return time;
    // At least one tick on from the last timepoint.
    const double k = std::max(std::round(time / tick), std::trunc(time_ / tick) + 1);
    double t = k * tick;
    while (std::trunc(t / tick) < k) t = std::nextafter(t, infinity);
    while (t > 0 && std::trunc(t / tick) > k) t = std::nextafter(t, 0.0);
    return t;
}

double Solver::truncationStep(double step) const {
    const StepHistory history{time_ + step, times_,           order_,         step,
                              history_,     options_.reltol, options_.abstol, options_.chgtol, options_.trtol};
    double allowed = infinity;
    for (const Device* e : integrating_) allowed = std::min(allowed, e->truncationStep(history, x_.data()));
    return allowed;
}

void Solver::acceptStep(double time, double step) {
    for (Device* e : integrating_) e->acceptIntegration(order_, step, x_.data());
    times_[2] = times_[1];
    times_[1] = times_[0];
    times_[0] = time;
    history_ = std::min(history_ + 1, 3);
    previous_ = x_;
    time_ = time;
    ++stats_.accepted;
    for (Device* element : watching_) element->accept(time, x_.data());
    for (Device* device : circuit_.devices()) device->accept(time, x_.data());
}

bool Solver::advance(double limit, std::string& error) {
    if (finished()) return true;
    limit = std::min(limit, spec_.stop);
    // Each retry for a device's state change lands nearer to it; a device
    // whose estimate keeps moving gets its step all the same after these.
    int eventRetries = 0;
    for (;;) {
        // Breakpoints closer together than minBreak_ are one.
        const double breakpoint = nextBreakpoint(time_ + minBreak_);
        // A limit closer than that is still met exactly: it is another
        // simulator's event.
        const double end = std::min({breakpoint, limit, eventLanding_});
        double step = std::min(proposed_, maxStep_);
        if (afterBreak_) step = std::min(step, 0.1 * (breakpoint - time_));
        for (Device* device : circuit_.devices()) {
            double proposal = step;
            device->limitStep(time_, proposal);
            if (proposal > 0 && proposal < step) step = proposal;
        }
        step = std::max(step, minStep_);
        bool landing = false;
        if (time_ + step >= end - minBreak_ || end - time_ <= minBreak_) {
            step = end - time_;
            landing = true;
        } else if (time_ + 1.9 * step > end) {
            step = (end - time_) / 2;   // no sliver of a step before the breakpoint
        }
        const double next = onTicks(landing ? end : time_ + step);
        step_ = next - time_;

        if (!newton(next, Mode::Transient, options_.stepIterations, 1.0)) {
            x_ = previous_;
            ++stats_.rejectedByNewton;
            if (singular_) {
                error = describeFailure(next);
                return false;
            }
            if (step_ / 2 < minStep_) {
                error = describeFailure(time_) + " with a step of " + secondsText(step_);
                return false;
            }
            proposed_ = step_ / 2;
            order_ = 1;
            continue;
        }
        // A device asked, during this step, for a time inside it.
        const auto request = requested_.upper_bound(time_ + minBreak_);
        if (request != requested_.end() && *request < next - minBreak_) {
            x_ = previous_;
            proposed_ = *request - time_;
            continue;
        }
        const double allowed = truncationStep(step_);
        if (allowed < 0.9 * step_ && step_ > minStep_ * 2) {
            x_ = previous_;
            ++stats_.rejectedByError;
            proposed_ = std::max(allowed, minStep_);
            continue;
        }
        // A device changes state inside the step: end the step right
        // after that instant (a picosecond, the digital side's resolution),
        // so the change is seen where it happens.
        double event = infinity;
        for (Device* element : watching_) event = std::min(event, element->eventTime(time_, next, x_.data()));
        for (Device* device : circuit_.devices()) event = std::min(event, device->eventTime(time_, next, x_.data()));
        // A change right at the step's start (the voltage met the
        // threshold exactly at the last timepoint) lands a tick after it,
        // not a whole step later; a landing that would not come before
        // `next` gains nothing.
        constexpr double eventResolution = 1e-12;
        if (event >= time_ && event + eventResolution < next && ++eventRetries <= 20) {
            const double landingAt = std::max(event + eventResolution / 2, time_ + minStep_);
            if (onTicks(landingAt) < next) {
                x_ = previous_;
                eventLanding_ = landingAt;
                continue;
            }
        }
        eventLanding_ = infinity;
        const double taken = step_;
        acceptStep(next, taken);
        const bool atBreakpoint = landing && end == breakpoint;
        requested_.erase(requested_.begin(), requested_.upper_bound(time_ + minBreak_));
        if (atBreakpoint) {
            discontinuity();
            // The cut to land here says nothing about the next step.
            proposed_ = std::max(proposed_, taken);
        } else {
            order_ = 2;
            afterBreak_ = false;
            // A step cut short to meet the limit keeps its proposal.
            proposed_ = landing ? std::max(proposed_, std::min(allowed, 2 * taken)) : std::min(allowed, 2 * taken);
        }
        return true;
    }
}

double Solver::current(const Element& e) const { return e.current(x_.data(), time_); }

const SolverStats& Solver::stats() const {
    stats_.factorisations = matrix_.factorisations();
    stats_.analyses = matrix_.analyses();
    return stats_;
}

namespace {

// The AC system as devices stamp it: complex cells, and for a part's
// slots, which give conductances only, their real parts.
class AcStamps : public Stamps {
public:
    AcStamps(StampedMatrix<std::complex<double>>& m, std::vector<std::complex<double>>& rhs) : matrix_(m), rhs_(rhs) {}
    double* matrix(int row, int column) override { return reinterpret_cast<double*>(matrix_.at(row, column)); }
    double* rhs(int) override {
        sink_ = 0;
        return &sink_;
    }
    void requestTimepoint(double) override {}
    const LoadState& state() const override { return state_; }
    std::complex<double>* complexMatrix(int row, int column) override { return matrix_.at(row, column); }
    std::complex<double>* complexRhs(int row) override {
        return row > 0 && row < static_cast<int>(rhs_.size()) ? &rhs_[row] : &rhs_[0];
    }

private:
    StampedMatrix<std::complex<double>>& matrix_;
    std::vector<std::complex<double>>& rhs_;
    double sink_ = 0;
    LoadState state_;
};

}  // namespace

bool Solver::acSweep(const std::vector<double>& frequencies, const AcResult& each, std::string& error) {
    if (!operatingPoint(error)) return false;
    // The devices' linearisation is the one of their last load, at the
    // operating point.
    StampedMatrix<std::complex<double>> system;
    system.resize(rows_);
    std::vector<std::complex<double>> rhs(rows_ + 1);
    AcStamps stamps(system, rhs);
    std::vector<double> realRhs(rows_ + 1), imagRhs(rows_ + 1);
    using C = std::complex<double>;
    for (const double f : frequencies) {
        const double omega = 2 * std::numbers::pi * f;
        system.clearValues();
        std::fill(rhs.begin(), rhs.end(), C{});
        std::fill(realRhs.begin(), realRhs.end(), 0.0);
        std::fill(imagRhs.begin(), imagRhs.end(), 0.0);
        for (const auto& e : circuit_.elements()) e->acLoad(omega, stamps, realRhs.data(), imagRhs.data());
        for (Device* device : circuit_.devices()) device->acLoad(omega, stamps, realRhs.data(), imagRhs.data());
        for (int row = 1; row <= rows_; ++row) rhs[row] += C(realRhs[row], imagRhs[row]);
        rhs[0] = C{};
        if (!system.factor()) {
            singular_ = true;
            error = "AC analysis: singular matrix at " + std::to_string(f) + " Hz";
            return false;
        }
        system.solve(rhs);
        each(f, rhs);
    }
    return true;
}

}  // namespace velmo::analogue

namespace velmo::analogue {

bool sweepFrequencies(SweepSpacing spacing, double points, double start, double stop, std::vector<double>& out,
                      std::string& error) {
    out.clear();
    // A sweep is bounded: a million points is far beyond any plot.
    constexpr double mostPoints = 1e6;
    if (!(points >= 1) || points != std::floor(points) || !(start > 0) || !(stop >= start) || !std::isfinite(stop)) {
        error = "an AC sweep needs a whole number of points and frequencies 0 < start <= stop";
        return false;
    }
    if (spacing == SweepSpacing::Linear) {
        if (points > mostPoints) {
            error = "an AC sweep of more than a million points";
            return false;
        }
        const int n = static_cast<int>(points);
        for (int k = 0; k < n; ++k) out.push_back(n == 1 ? start : start + (stop - start) * k / (n - 1));
        return true;
    }
    const double base = spacing == SweepSpacing::Decade ? 10.0 : 2.0;
    const double span = std::log(stop / start) / std::log(base) * points;
    if (span + 1 > mostPoints) {
        error = "an AC sweep of more than a million points";
        return false;
    }
    // The last point may overshoot `stop` by a rounding error only.
    const int n = static_cast<int>(std::floor(span + 1e-9));
    for (int k = 0; k <= n; ++k) out.push_back(start * std::pow(base, k / points));
    return true;
}

}  // namespace velmo::analogue
