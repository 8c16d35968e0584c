// The analogue face of the model: NODE binding, and the solver's load,
// AC load, timestep and accept calls. Every NODE output is a linear element
// stamped at every load: a voltage output is a source behind `rout` (as its
// Norton equivalent), a current output a current source, a resistance
// output a conductance. Outputs that follow live inputs are linearised by
// numeric differentiation so that the solver's Newton iteration converges.
#include <algorithm>
#include <cmath>

#include "model/hdl_model.h"
#include "velmo/script_text.h"

namespace {

constexpr double minResistance = 0.001;   // a resistance output never shorts harder
constexpr double maxResistance = 1e12;    // nor opens wider
constexpr double senseConductance = 1000; // the 1 mOhm of a SENSE element

}  // namespace

void HdlModel::setup(PartInstance* part, AnalogCircuit* circuit) {
    guarded([&] {
        analogCircuit = circuit;
        if (!setupCommon(part)) return;
        nodeNumbers.clear();
        for (const std::string& name : engine.nodeNames()) nodeNumbers.push_back(instance->analogNode(name.c_str(), 0));
        nodeVoltages.assign(nodeNumbers.size(), 0.0);
        // Room made once here, so that loads and accepts never allocate.
        // The trial values stay empty until the first load: before it a
        // resistance output has no value yet and leaves its nodes open.
        trialSetpoints.clear();
        trialSetpoints.reserve(engine.analogOutputs().size());
        acceptedSetpoints.assign(engine.analogOutputs().size(), 0.0);

        std::string text;
        double value = 0;
        rout = 0.001;
        if (getProperty("ROUT", text) && velmo::readPropertyNumber(text, velmo::PropertyNumber::Rout, value) && value > 0) rout = value;
        acmag = 0;
        if (getProperty("ACMAG", text) && velmo::readPropertyNumber(text, velmo::PropertyNumber::Acmag, value)) acmag = value;
    });
}

bool HdlModel::runAtTime(double time, bool live) {
    setTime(time);
    std::string error;
    if (engine.runAt(*this, time, error, live)) return true;
    failRun(error.c_str());
    return false;
}

// Scripts without NODEs are digital scripts: the analogue solver still
// serves the part (it is an analogue primitive), but such a script is run by
// its digital events only, never booted or evaluated at timepoints.
bool HdlModel::servesAnalogue() const { return ready && engine.hasNodes(); }

void HdlModel::load(double time, int, double* solution, double*) {
    guarded([&] {
        if (!servesAnalogue() || analogCircuit == nullptr) return;
        const std::vector<int>& inputs = engine.analogInputs();
        const size_t outputCount = engine.analogOutputs().size();
        const size_t inputCount = inputs.size();
        trialSetpoints.resize(outputCount);

        struct LiveScope {   // the solver's iterate is readable only during this load
            const double*& slot;
            ~LiveScope() { slot = nullptr; }
        } scope{liveSolution};

        if (inputCount > 0) {
            liveSolution = solution;
            if (!runAtTime(time, true)) return;
            for (size_t k = 0; k < outputCount; ++k) trialSetpoints[k] = engine.rampValue(static_cast<int>(k), time);
            sensitivities.assign(outputCount * inputCount, 0.0);
            // One more evaluation per live input, that input nudged a little
            // up. An output that did not move may sit on a corner (a clamp
            // at its rail, the input right where it starts to bite), where
            // the slope is that of the other side: the input is then nudged
            // down as well, so that Newton sees the slope it needs to leave
            // the corner rather than a flat rail.
            for (size_t j = 0; j < inputCount; ++j) {
                // A nudge small beside a high gain's linear range (10M over
                // a 5 V swing leaves half a microvolt), and one that the
                // input plus it holds exactly, so that the slope of a
                // linear output has no rounding of the input in it.
                const double v = nodeVoltageLive(inputs[j]);
                const double size = std::max(std::fabs(v), 1.0) * 1e-10;
                const double up = (v + size) - v, down = v - (v - size);
                probeNode = inputs[j];
                probeDelta = up;
                bool ran = runAtTime(time, true);
                bool flat = false;
                for (size_t k = 0; ran && k < outputCount; ++k) {
                    const double slope = (engine.rampValue(static_cast<int>(k), time) - trialSetpoints[k]) / up;
                    sensitivities[k * inputCount + j] = slope;
                    flat = flat || slope == 0;
                }
                if (ran && flat) {
                    probeDelta = -down;
                    ran = runAtTime(time, true);
                    for (size_t k = 0; ran && k < outputCount; ++k)
                        if (sensitivities[k * inputCount + j] == 0)
                            sensitivities[k * inputCount + j] =
                                (trialSetpoints[k] - engine.rampValue(static_cast<int>(k), time)) / down;
                }
                probeNode = -1;
                if (!ran) return;
            }
        } else {
            // Newton iterations at one time all see the same script result.
            if (!loadEvaluated || time != lastLoadTime) {
                loadEvaluated = true;
                lastLoadTime = time;
                if (!runAtTime(time, false)) return;
            }
            for (size_t k = 0; k < outputCount; ++k) trialSetpoints[k] = engine.rampValue(static_cast<int>(k), time);
            sensitivities.clear();
        }

        for (size_t k = 0; k < outputCount; ++k) {
            // The constant part of the linearised output.
            double x = trialSetpoints[k];
            if (!sensitivities.empty())
                for (size_t j = 0; j < inputCount; ++j) x -= sensitivities[k * inputCount + j] * nodeVoltageLive(inputs[j]);
            stampOutput(k, x, true);
        }
        stampSenses();
    });
}

void HdlModel::stampOutput(size_t output, double sourceValue, bool withRhs) {
    const velmo::NodeOutput& o = engine.analogOutputs()[output];
    const int p = solverNode(o.nodeA);
    const int n = solverNode(o.nodeB);
    if (o.isResistance) {
        double r = output < trialSetpoints.size() ? trialSetpoints[output] : maxResistance;
        if (std::isnan(r)) r = maxResistance;   // an undefined resistance leaves the nodes open
        stampConductance(p, n, 1.0 / std::clamp(r, minResistance, maxResistance));
        return;
    }
    double e = 1.0;   // current output: the source value is amperes
    if (!o.isCurrent) {
        e = 1.0 / rout;
        stampConductance(p, n, e);
    }
    if (withRhs) {
        addToRhs(p, e * sourceValue);
        addToRhs(n, -e * sourceValue);
    }
    const std::vector<int>& inputs = engine.analogInputs();
    if (sensitivities.size() != inputs.size() * engine.analogOutputs().size()) return;
    for (size_t j = 0; j < inputs.size(); ++j) {
        const int f = solverNode(inputs[j]);
        const double g = e * sensitivities[output * inputs.size() + j];
        if (f == 0 || g == 0) continue;
        addToMatrix(p, f, -g);
        addToMatrix(n, f, g);
    }
}

void HdlModel::stampSenses() {
    for (const velmo::SensePair& s : engine.senses())
        stampConductance(solverNode(s.nodeA), solverNode(s.nodeB), senseConductance);
}

void HdlModel::stampConductance(int p, int n, double g) {
    addToMatrix(p, p, g);
    addToMatrix(n, n, g);
    if (p != 0 && n != 0) {
        addToMatrix(p, n, -g);
        addToMatrix(n, p, -g);
    }
}

// Ground (node 0) is no row or column of the system.
void HdlModel::addToMatrix(int row, int column, double value) {
    if (row == 0 || column == 0) return;
    if (double* cell = analogCircuit->matrixElement(row, column)) *cell += value;
}

void HdlModel::addToRhs(int node, double value) {
    if (node == 0) return;
    if (double* cell = analogCircuit->rhsElement(node)) *cell += value;
}

int HdlModel::solverNode(int node) const {
    if (node < 0 || static_cast<size_t>(node) >= nodeNumbers.size()) return 0;
    return nodeNumbers[node];
}

void HdlModel::acLoad(double, double* realRhs, double*) {
    guarded([&] {
        if (!servesAnalogue() || analogCircuit == nullptr) return;
        const std::vector<velmo::NodeOutput>& outputs = engine.analogOutputs();
        for (size_t k = 0; k < outputs.size(); ++k) {
            const velmo::NodeOutput& o = outputs[k];
            const double source = o.isResistance ? 0.0 : o.isCurrent ? acmag : acmag / rout;
            const int p = solverNode(o.nodeA);
            const int n = solverNode(o.nodeB);
            if (realRhs != nullptr) {
                if (p != 0) realRhs[p] += source;
                if (n != 0) realRhs[n] -= source;
            }
            stampOutput(k, 0, false);
        }
        stampSenses();
    });
}

void HdlModel::timestepLimit(double time, double* step) {
    guarded([&] {
        if (!servesAnalogue() || step == nullptr) return;
        double s = *step;
        // Land exactly on the next ramp end or analogue timer.
        const double next = engine.nextBreakTime(time);
        if (time < next && s > next - time) s = next - time;
        const double cap = engine.maxStep();
        if (cap > 0 && cap < s) s = cap;
        *step = engine.limitStep(*this, time, s);
    });
}

void HdlModel::accept(double time, double* solution) {
    guarded([&] {
        if (!servesAnalogue()) return;
        // The voltages so far become the earlier point of the extrapolation
        // line, once per new accepted time.
        if (lastAcceptTime >= 0 && time > lastAcceptTime) {
            prevNodeVoltages = nodeVoltages;
            prevAcceptTime = lastAcceptTime;
        }
        lastAcceptTime = time;
        for (size_t i = 0; i < nodeNumbers.size(); ++i)
            nodeVoltages[i] = nodeNumbers[i] != 0 && solution != nullptr ? solution[nodeNumbers[i]] : 0.0;
        acceptedSetpoints = trialSetpoints;

        liveSolution = solution;
        const bool ran = runAtTime(time, true);
        liveSolution = nullptr;
        if (!ran) return;
        engine.commit(*this);
        loadEvaluated = false;
    });
}
