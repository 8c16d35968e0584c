// Modified nodal analysis of a Circuit: the operating point, the transient
// and the AC sweep. The solver knows its elements and devices only as
// Devices: what they stamp, integrate and ask of the step is theirs.
//
// The unknowns are the node voltages (rows 1 … nodeCount(), by node number)
// and then the branch currents of the elements that have one (voltage
// sources, inductors). Every Newton
// iteration clears the system, stamps the elements and calls each device's
// load with the iterate, factors and solves; it has converged when no
// unknown moved by more than SPICE's tolerance (reltol of the value, plus
// vntol for voltages or abstol for currents) and no device limited its
// step. A linear circuit is solved once per timepoint. Two iterates in a
// row that leave the residual no smaller start a line search between the
// last two (a clamped output that swings from rail to rail).
//
// The transient integrates with the trapezoidal rule, and with backward
// Euler on the first step after a breakpoint (a source corner, a time a
// device asked for, the stop time), where the trapezoidal rule would ring.
// The step is chosen as SPICE does: from the local truncation error of
// every integrated state (a capacitor's charge, an inductor's flux), at most TMAX, at most
// doubled from one step to the next, cut to land on the next breakpoint and
// to a tenth of the way to it right after one. A step whose Newton
// iteration does not converge is halved and tried again; below the minimum
// step the solver gives up and names the time and the unknowns still
// moving.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/stamped_matrix.h"

namespace velmo::analogue {

struct SolverOptions {
    double reltol = 1e-3;
    double abstol = 1e-12;   // amperes
    double vntol = 1e-6;     // volts
    double chgtol = 1e-14;   // coulombs
    double trtol = 7;        // how far the truncation error estimate is trusted
    int dcIterations = 100;  // Newton iterations for the operating point (ITL1)
    int stepIterations = 10; // … and for a transient timepoint (ITL4)
    double gmin = 1e-12;     // siemens: a junction's parallel conductance, and where gmin stepping ends
    // The clock of a digital simulator running beside, in seconds (0 for
    // none): every timepoint is then a whole number k of its ticks, as the
    // first double whose division by the tick truncates to k, so that
    // both sides name the instant alike.
    double tick = 0;
};

struct TransientSpec {
    double step = 0;      // TSTEP: the printing step, and the default of source times
    double stop = 0;      // TSTOP
    double maxStep = 0;   // TMAX; 0 takes min(TSTEP, TSTOP / 50)
    // UIC: no operating point; the transient starts from the initial
    // conditions (every other unknown 0), capacitors charged to them.
    bool useInitialConditions = false;
};

// .ic V(node)=value: held at the transient's operating point (or, with
// UIC, where the transient starts).
struct InitialCondition {
    int node;
    double volts;
};

struct SolverStats {
    int64_t accepted = 0;          // transient timepoints
    int64_t rejectedByError = 0;   // steps the truncation error turned down
    int64_t rejectedByNewton = 0;  // steps halved because Newton did not converge
    int64_t newtonIterations = 0;
    int64_t lineSearchLoads = 0;   // loads of line searches, for iterates that left the residual no smaller
    int64_t factorisations = 0;
    int64_t analyses = 0;          // symbolic analyses of the matrix pattern
};

class Solver final : private Stamps {
public:
    explicit Solver(Circuit& circuit, SolverOptions options = {});

    // The operating point with the sources at their DC values (or their
    // value at time 0), capacitors open and inductors shorted: Newton from
    // 0, then if it fails gmin stepping (a conductance on every node, from
    // 10 mS down to GMIN), then source stepping (the sources raised from 0).
    bool operatingPoint(std::string& error);
    // The .ic of the transients to come.
    void setInitialConditions(std::vector<InitialCondition> conditions) { initial_ = std::move(conditions); }
    // Hands the operating point to the devices' accept, at time 0 (an .op
    // of its own; the transient does this itself).
    void acceptOperatingPoint();

    // The operating point at time 0, accepted (devices see it), and the
    // start of a transient to `spec.stop`.
    bool startTransient(const TransientSpec& spec, std::string& error);
    // Takes one accepted step, not beyond `limit` and reaching it exactly
    // when it is within reach (the time of the next digital event). False,
    // with the reason, when the solver gave up.
    bool advance(double limit, std::string& error);
    // Something outside the circuit (a digital net driving a source) has
    // changed at time(): the next step starts as after a breakpoint.
    void discontinuity();
    double time() const { return time_; }
    bool finished() const { return time_ >= spec_.stop; }

    // The unknowns by row: [0] is ground, then the nodes, then the branches.
    const std::vector<double>& solution() const { return x_; }
    double voltage(int node) const { return node >= 0 && node <= circuit_.nodeCount() ? x_[node] : 0.0; }
    // The current from the element's first node through it to its second.
    double current(const Element& element) const;

    // An AC sweep linearised at the operating point; `frequencies` in Hz.
    // `each` gets the frequency and the complex unknowns by row.
    using AcResult = std::function<void(double, const std::vector<std::complex<double>>&)>;
    bool acSweep(const std::vector<double>& frequencies, const AcResult& each, std::string& error);

    const SolverStats& stats() const;
    // The solver as devices see it, for a device's requests made outside
    // its loads (a timepoint asked for while it accepts).
    Stamps& stamps() { return *this; }
    // The name of an unknown's row: "V(out)", "I(V1)".
    std::string unknownName(int row) const;

private:
    enum class Mode { Dc, Transient };

    // Stamps, for devices.
    double* matrix(int row, int column) override;
    double* rhs(int node) override;
    void requestTimepoint(double time) override;
    const LoadState& state() const override { return loadState_; }
    void limitedIterate() override { limited_ = true; }
    std::complex<double>* complexMatrix(int row, int column) override;
    std::complex<double>* complexRhs(int row) override;

    void assignRows();
    // Newton from x_; x_ holds the last iterate. Sets failure_ on failure.
    bool newton(double time, Mode mode, int iterations, double sourceScale);
    // One load of the system at x_.
    void load(double time);
    // |M x - rhs| of the system just loaded: how far x_ is from solving it.
    double residual();
    // x_ moved to the point of least residual between from_ and x_, the
    // system loaded there; its residual.
    double searchBetween(double time);
    bool solveOperatingPoint(std::string& error);
    bool gminStepping();
    bool sourceStepping();
    double nextBreakpoint(double after) const;
    double onTicks(double time) const;
    // The largest step the truncation error allows for the step just
    // solved (infinite when there is too little history).
    double truncationStep(double step) const;
    void acceptStep(double time, double step);
    std::string describeFailure(double time) const;
    std::string unknownList(const std::vector<int>& rows) const;

    Circuit& circuit_;
    SolverOptions options_;
    int rows_ = 0;
    StampedMatrix<double> matrix_;
    std::vector<double> rhs_;
    std::vector<double> x_, previous_;   // the iterate, and the last accepted solution
    std::vector<double> next_, lastRhs_; // Newton's next iterate, and the system it solved
    double rhsSink_ = 0;
    std::complex<double> complexSink_;
    std::vector<Device*> elementLoads_;   // the elements in the order they load
    std::vector<Device*> integrating_;    // those with a state to integrate
    std::vector<char> voltageRow_;        // by row: a node voltage (else a branch current)
    std::vector<double> from_, product_;  // the iterate a Newton step started from; M x
    std::vector<double> direction_;       // the step a line search searches along
    bool linearElements_ = true;
    bool limited_ = false;                // a device limited its voltage in this load
    double diagonalGmin_ = 0;             // gmin stepping's conductance on every node
    std::vector<InitialCondition> initial_;
    bool holdInitial_ = false;            // the .ic hold the nodes in this load
    std::vector<Device*> breaking_;       // those with breakpoints of their own
    std::vector<Device*> watching_;       // those told of accepted timepoints
    LoadState loadState_;

    // Transient state.
    TransientSpec spec_;
    double time_ = 0;
    double maxStep_ = 0, minStep_ = 0, minBreak_ = 0;
    double proposed_ = 0;        // the next step to try
    int order_ = 1;              // 1 backward Euler, 2 trapezoidal
    double step_ = 0;            // the step being solved
    double times_[3] = {0, 0, 0};
    int history_ = 0;            // accepted points since the last breakpoint
    bool afterBreak_ = true;
    std::set<double> requested_; // times devices asked for
    double eventLanding_ = std::numeric_limits<double>::infinity();   // just after a device's state change, to end the step there

    // Why the last Newton failed: singular, or the unknowns still moving.
    bool singular_ = false;
    std::vector<int> moving_;
    mutable SolverStats stats_;
};

}  // namespace velmo::analogue

namespace velmo::analogue {

// The frequencies of an AC sweep as SPICE spaces them: DEC and OCT give
// `points` per decade or octave from `start` up to `stop`, LIN `points` in
// all, evenly from `start` to `stop`.
enum class SweepSpacing { Decade, Octave, Linear };
bool sweepFrequencies(SweepSpacing spacing, double points, double start, double stop, std::vector<double>& out,
                      std::string& error);

}  // namespace velmo::analogue
