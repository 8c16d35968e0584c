// HdlModel: one placed part. To the simulator it is at once the analogue
// model (ISPICEMODEL) and the digital model (IDSIMMODEL); to the script
// engine it is the velmo::Host that answers questions about pins, nodes,
// time and properties.
//
// Life of a model, in the order the simulator drives it:
//   createmixedmodel -> setup (analogue and/or digital; the first one reads
//   and compiles the script) -> simulate / callback (digital) and
//   load / timestepLimit / accept (analogue) -> deletemixedmodel.
// A failed setup or the first run error leaves the model inert: every slot
// returns at once from then on.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "model/simulator_interfaces.h"
#include "velmo/engine.h"
#include "velmo/host.h"
#include "velmo/instant_callbacks.h"

// On cache lines of its own, its hot fields first: a bench of thousands of
// parts reads the first two lines of each on a digital event.
class alignas(64) HdlModel final : public IMIXEDMODEL, public velmo::Host {
public:
    // `device` is the simulator's device string: pieces after each '|' name
    // the part's analogue pins. `mixed` says the part was made as an analogue
    // + digital part (the library's factory always makes mixed models).
    HdlModel(const char* device, bool mixed);
    ~HdlModel() override;   // hands its coverage counts over, when counted

    // ---- Both model tables -----------------------------------------------
    void runControl(int mode) override;                  // nothing to do
    void actuate(double time, int state) override;       // nothing to do
    bool indicate(double time, void* data) override;     // nothing to show

    // ---- ISPICEMODEL -------------------------------------------------------
    int isAnalogPin(const char* pinName) override;
    void setup(PartInstance* instance, AnalogCircuit* circuit) override;
    void load(double time, int mode, double* solution, double* second) override;
    void acLoad(double frequency, double* realRhs, double* imagRhs) override;
    void timestepLimit(double time, double* step) override;
    void accept(double time, double* solution) override;

    // ---- IDSIMMODEL --------------------------------------------------------
    int isDigitalPin(const char* pinName) override;
    void setup(PartInstance* instance, DigitalCircuit* circuit) override;
    void simulate(int64_t timePs, int mode) override;
    void callback(int64_t timePs, int32_t id) override;

    // ---- velmo::Host ---------------------------------------------------------
    int readPin(int pin, int& previous) override;
    void drivePin(int pin, int code) override;
    void setCallback(double delay, int id) override;
    double timeNow() override;
    double tdScale() override;
    double nodeVoltage(int node) override;
    void requestBreak(double time) override;
    double nodeCurrent(int output) override;
    double nodeVoltageAt(int node, double time) override;
    double nodeVoltageLive(int node) override;
    bool getProperty(const std::string& name, std::string& text) override;
    void logMessage(const std::string& text) override;

private:
    // Reads, compiles and checks the script once per model; true when ready.
    bool setupCommon(PartInstance* part);
    void bootDigital();
    bool servesAnalogue() const;   // ready, and the script has NODEs
    // Evaluates the analogue script at `time`; false (model inert) on error.
    bool runAtTime(double time, bool live);
    void stampOutput(size_t output, double sourceValue, bool withRhs);
    void stampSenses();
    void stampConductance(int p, int n, double g);
    void addToMatrix(int row, int column, double value);
    void addToRhs(int node, double value);
    int solverNode(int node) const;     // 0 for ground and unknown NODEs

    void setTime(int64_t timePs) {
        nowPs = timePs;
        nowSeconds = static_cast<double>(timePs) * 1e-12;
    }
    void setTime(double seconds);
    // Clears `ready` and reports "[VELMO] runtime error, <text>".
    void failRun(const char* text) noexcept;

    // Runs one slot body; nothing thrown inside may reach the simulator.
    template <class Body> void guarded(Body&& body) noexcept {
        try {
            body();
        } catch (const std::bad_alloc&) {
            failRun("out of memory");
        } catch (...) {
            failRun("internal failure");
        }
    }

    // What a digital event reads.
    velmo::Engine engine;                   // the compiled script and its state
    DigitalCircuit* digitalCircuit = nullptr;
    std::vector<DigitalPin*> pins;          // per script pin; null where the part lacks it
    int64_t nowPs = 0;                      // time of the simulator call being served
    double nowSeconds = 0;                  // the same, in seconds
    velmo::InstantCallbacks callbacksNow;   // digital callbacks in a row at one time
    bool ready = false;                     // script compiled and checked, no run error
    bool booted = false;                    // digital boot started
    PartInstance* instance = nullptr;       // the placed part, set by every setup

    // Setup and the analogue side.
    std::vector<double> trialSetpoints;     // output values of the latest load
    std::vector<double> acceptedSetpoints;  // output values at the last accept
    bool mixed;                             // made as an analogue + digital part
    std::vector<std::string> analogPinNames;  // from the device string
    AnalogCircuit* analogCircuit = nullptr;
    std::vector<int32_t> nodeNumbers;       // solver node per NODE; 0 = ground
    std::vector<double> nodeVoltages;       // NODE voltages at the last accept
    std::vector<double> prevNodeVoltages;   // NODE voltages at the accept before it
    double prevAcceptTime = 0;              // time of prevNodeVoltages
    double rout = 0.001;                    // series resistance of voltage outputs
    double acmag = 0;                       // AC source magnitude
    const double* liveSolution = nullptr;   // solver iterate while a load/accept runs
    int32_t probeNode = -1;                 // NODE whose live voltage is perturbed
    double probeDelta = 0;                  // the perturbation
    std::vector<double> sensitivities;      // d output k / d input j at [k * inputs + j]
    double lastLoadTime = 0;                // time of the last load without live inputs
    bool loadEvaluated = false;             // that load ran since the last accept
    bool setupTried = false;                // setupCommon has run
    bool coverageCounted = false;           // the runs count coverage (coverage_counts.h)
    std::string scriptText;                 // the script, kept only while coverage is counted
    double lastAcceptTime = -1;             // time of the latest accept, -1 before the first
};
