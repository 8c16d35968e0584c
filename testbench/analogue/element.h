// An element of the circuit: a device with a name and two nodes, read from
// one card of the bench. Each kind is a file of its own (resistor.cpp,
// capacitor.cpp, …), listed once in element_kinds.h; the solver sees
// only the Device interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testbench/analogue/device.h"
#include "testbench/analogue/waveform.h"

namespace velmo::analogue {

class Circuit;

class Element : public Device {
public:
    Element(std::string elementName, int nodeA, int nodeB) : name(std::move(elementName)), a(nodeA), b(nodeB) {}

    const std::string name;   // as written, "R1"
    const int a, b;           // nodes; current is counted from a through the element to b
    int branch = 0;           // the row of its branch current, for those that have one (set by the solver)
    int internal = 0;         // the row of its internal node, for those that have one (set by the solver)

    // Whether the element's current is an unknown of its own (a voltage
    // source's, an inductor's): the solver gives it the row `branch`.
    virtual bool hasBranch() const { return false; }
    // Whether it has a node of its own, inside it (a diode's behind its
    // series resistance): the solver gives it the row `internal`, a
    // voltage that no card names.
    virtual bool hasInternalNode() const { return false; }
    // Once every card is read: finds what the element refers to by name
    // (its .model, the source whose current controls it). False, and why,
    // for a name the circuit does not have.
    virtual bool bind(const Circuit& circuit, std::string& error) {
        (void)circuit, (void)error;
        return true;
    }
    // False (and why) for a value the element cannot have.
    virtual bool check(std::string& error) const = 0;
    // The current from a through the element to b at the accepted
    // solution, at `time`.
    virtual double current(const double* solution, double time) const = 0;
    // Whether the element is told of accepted timepoints and asked for the
    // times it changes state (accept, eventTime): a switch, not the many
    // elements that have no state to change.
    virtual bool watchesTimepoints() const { return false; }
    // Whether I(NAME) reads the element.
    virtual bool readsCurrent() const { return true; }
    bool linear() const override { return true; }
};

// R, C and L: one value (ohms, farads, henries).
class LumpedElement : public Element {
public:
    LumpedElement(std::string name, int a, int b, double v) : Element(std::move(name), a, b), value(v) {}
    const double value;
};

// An independent source: its transient waveform, the value the operating
// point uses (DC, or the waveform at time 0 when no DC is written), and its
// AC excitation.
struct Source {
    Waveform waveform;
    bool hasDc = false;
    double dc = 0;
    double acMagnitude = 0;
    double acPhaseDegrees = 0;
};

class SourceElement : public Element {
public:
    SourceElement(std::string name, int a, int b, Source s) : Element(std::move(name), a, b), source(std::move(s)) {}
    Source source;

    bool check(std::string& error) const override;
    bool hasBreakpoints() const override { return true; }
    double nextBreakpoint(double after) const override { return source.waveform.nextBreakpoint(after); }
    void setAnalysisTimes(double step, double stop) override { source.waveform.setAnalysisTimes(step, stop); }

protected:
    // The value at `time` for the analysis loaded, scaled by source stepping.
    double valueFor(double time, const LoadState& state) const;
    std::complex<double> excitation() const;
};

// The largest step the truncation error of a stored quantity (a charge
// or a flux) allows for the step just solved: `q` and `i` (its derivative)
// now, `history` its values at the last three accepted times and
// `lastDerivative` the derivative at the last one.
double storedTruncationStep(const StepHistory& h, double q, double i, const double (&history)[3], double lastDerivative);

// C and L: a stored quantity q = value x across (a charge C v, a flux L i),
// integrated by the step's rule; its history judges the step's error.
class ReactiveElement : public LumpedElement {
public:
    using LumpedElement::LumpedElement;

    void load(double time, double* solution, Stamps& stamps) override;
    bool integrates() const override { return true; }
    void startIntegration(const double* solution) override;
    double truncationStep(const StepHistory& history, const double* solution) const override;
    void acceptIntegration(int order, double step, const double* solution) override;

protected:
    // The voltage across a capacitor, the current of an inductor.
    virtual double across(const double* solution) const = 0;
    // The step's companion: conductance (or resistance) g and history term.
    virtual void stampCompanion(double g, double history, Stamps& stamps) = 0;
    double derivative() const { return i_; }

private:
    double stored(const double* solution) const { return value * across(solution); }
    double q_[3] = {0, 0, 0};   // at the last three accepted times
    double i_ = 0;              // its derivative (current / voltage) at the last one
};

}  // namespace velmo::analogue
