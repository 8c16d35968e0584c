// What a device sees of the solver, and what the solver asks of it. A
// device is anything that stamps itself into the system: the circuit's own
// elements (R, C, L, sources) and what is attached to it (a part's
// analogue side, a bridge from a digital net). The solver calls, in this
// order over a run:
//   setAnalysisTimes  once before a transient, with its TSTEP and TSTOP;
//   load              at every Newton iteration, with the iterate (operating
//                     point and every transient timepoint tried);
//   startIntegration  once the operating point of a transient is solved;
//   nextBreakpoint, limitStep   before every transient step, to place it;
//   truncationStep    after a step is solved, to judge its error;
//   eventTime         before a step is accepted, to end it at a state change;
//   acceptIntegration, accept   after every accepted timepoint (accept also
//                     after the operating point);
//   acLoad            once per frequency of an AC sweep, linearised at the
//                     operating point.
// Node numbers are the solver's: 0 is ground, 1 … nodeCount() the circuit's
// nodes, as Circuit::node gives them; rows beyond are branch currents.
#pragma once

#include <complex>
#include <limits>

namespace velmo::analogue {

// The analysis a load is for.
struct LoadState {
    bool operatingPoint = true;   // capacitors open, inductors shorted, sources at DC
    double sourceScale = 1;       // source stepping raises the sources from 0 to 1
    int order = 1;                // the step's integration: 1 backward Euler, 2 trapezoidal
    double step = 0;              // the step being solved, seconds
    double gmin = 1e-12;          // the conductance a junction has in parallel (GMIN)
};

// What the truncation error of a step is judged against.
struct StepHistory {
    double now;             // the time solved
    const double* times;    // the last three accepted times, latest first
    int order;
    double step;
    int points;             // accepted points since the last breakpoint (at most 3)
    double reltol, abstol, chgtol, trtol;
};

// The system being loaded. Addresses stay valid until the load returns.
class Stamps {
public:
    // The conductance-matrix entry (row, column); ground rows and columns,
    // and rows the system does not have, go to a cell nobody reads.
    virtual double* matrix(int row, int column) = 0;
    // The right-hand-side entry of a row (the current driven into a node).
    virtual double* rhs(int row) = 0;
    // Places a transient timepoint at `time` (seconds).
    virtual void requestTimepoint(double time) = 0;
    virtual const LoadState& state() const = 0;
    // In an AC load: the complex cells of the small-signal system (in any
    // other load, cells nobody reads).
    virtual std::complex<double>* complexMatrix(int row, int column) = 0;
    virtual std::complex<double>* complexRhs(int row) = 0;
    // A device that loaded at a voltage other than the iterate's (a
    // junction whose step was limited) says so: the iteration has then
    // not converged, whatever the unknowns did.
    virtual void limitedIterate() {}

protected:
    ~Stamps() = default;
};

class Device {
public:
    virtual ~Device() = default;
    // `solution` holds the iterate by row (solution[0] is 0).
    virtual void load(double time, double* solution, Stamps& stamps) = 0;
    // Stamps the small-signal system through `stamps` (a part's slot gives
    // its conductances as real parts, through matrix()) and the AC
    // excitation into the two right-hand sides (indexed by row).
    virtual void acLoad(double omega, Stamps& stamps, double* realRhs, double* imagRhs) = 0;
    // True when the stamps never depend on the iterate: a circuit of such
    // devices only is solved once per timepoint.
    virtual bool linear() const { return false; }
    // Whether it has breakpoints of its own: the solver asks only those
    // devices for them at every step. A device that overrides
    // nextBreakpoint says true here.
    virtual bool hasBreakpoints() const { return false; }
    // Its own breakpoints (a source's corners): the first after `after`.
    virtual double nextBreakpoint(double after) const {
        (void)after;
        return std::numeric_limits<double>::infinity();
    }
    virtual void setAnalysisTimes(double step, double stop) { (void)step, (void)stop; }
    // `time` is the last accepted time, `step` the step proposed after it.
    virtual void limitStep(double time, double& step) { (void)time, (void)step; }
    // Before a step from `from` to `to` is accepted: the earliest time in
    // it at which the device changes state (a threshold crossed), or
    // infinity. The solver then steps to just after that time instead.
    virtual double eventTime(double from, double to, const double* solution) {
        (void)from, (void)to, (void)solution;
        return std::numeric_limits<double>::infinity();
    }
    virtual void accept(double time, double* solution) { (void)time, (void)solution; }

    // Devices that integrate a state over time (a capacitor's charge, an
    // inductor's flux). They load after the others.
    virtual bool integrates() const { return false; }
    // The state at the operating point starts the history.
    virtual void startIntegration(const double* solution) { (void)solution; }
    // The largest step the state's truncation error allows for the step
    // just solved (infinite when there is too little history).
    virtual double truncationStep(const StepHistory& history, const double* solution) const {
        (void)history, (void)solution;
        return std::numeric_limits<double>::infinity();
    }
    virtual void acceptIntegration(int order, double step, const double* solution) {
        (void)order, (void)step, (void)solution;
    }
};

}  // namespace velmo::analogue
