// What a device sees of the solver, and what the solver asks of it. A
// device is anything beyond the built-in elements that stamps itself into
// the system: a part's analogue side, a bridge from a digital net. The
// solver calls, in this order over a run:
//   load        at every Newton iteration, with the iterate (operating
//               point and every transient timepoint tried);
//   limitStep   before every transient step, to lower the proposed step;
//   eventTime   before a step is accepted, to end it at a state change;
//   accept      after every accepted timepoint (and the operating point);
//   acLoad      once per frequency of an AC sweep, linearised at the
//               operating point.
// Node numbers are the solver's: 0 is ground, 1 … nodeCount() the circuit's
// nodes, as Circuit::node gives them.
#pragma once

#include <limits>

namespace velmo::analogue {

// The system being loaded. Addresses stay valid until the load returns.
class Stamps {
public:
    // The conductance-matrix entry (row, column); ground rows and columns,
    // and nodes the circuit does not have, go to a cell nobody reads.
    virtual double* matrix(int row, int column) = 0;
    // The right-hand-side entry of a node (the current driven into it).
    virtual double* rhs(int node) = 0;
    // Places a transient timepoint at `time` (seconds).
    virtual void requestTimepoint(double time) = 0;

protected:
    ~Stamps() = default;
};

class Device {
public:
    virtual ~Device() = default;
    // `solution` holds the iterate by node number (solution[0] is 0).
    virtual void load(double time, double* solution, Stamps& stamps) = 0;
    // Stamps the small-signal conductances through `stamps` and the AC
    // excitation into the two right-hand sides (indexed by node number).
    virtual void acLoad(double omega, Stamps& stamps, double* realRhs, double* imagRhs) = 0;
    // `time` is the last accepted time, `step` the step proposed after it.
    virtual void limitStep(double time, double& step) = 0;
    // Before a step from `from` to `to` is accepted: the earliest time in
    // it at which the device changes state (a threshold crossed), or
    // infinity. The solver then steps to just after that time instead.
    virtual double eventTime(double from, double to, const double* solution) {
        (void)from, (void)to, (void)solution;
        return std::numeric_limits<double>::infinity();
    }
    virtual void accept(double time, double* solution) = 0;
};

}  // namespace velmo::analogue
