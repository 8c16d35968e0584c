#include "testbench/unconnected_part.h"

#include <cmath>
#include <limits>
#include <vector>

#include "testbench/circuit/part_script.h"
#include "testbench/circuit/stimuli.h"
#include "velmo/instant_callbacks.h"

namespace velmo::testbench {

namespace {

// Passes everything on, and notes that the part stopped with an error: a
// run whose part is inert goes no further.
class Watcher final : public PartObserver {
public:
    explicit Watcher(PartObserver& to) : to_(to) {
        tracing = to.tracing;
        hearingDrives = to.hearingDrives;
    }
    void partMessage(const BenchPart& part, Kind kind, const std::string& text) override {
        to_.partMessage(part, kind, text);
    }
    void partError(const BenchPart& part, const Diagnostic& error) override {
        stopped = true;
        to_.partError(part, error);
    }
    void partTrace(const BenchPart& part, const std::string& call) override { to_.partTrace(part, call); }
    void pinDriven(const BenchPin& pin, int64_t timePs, bool byLevel, int value) override {
        to_.pinDriven(pin, timePs, byLevel, value);
    }

    bool stopped = false;

private:
    PartObserver& to_;
};

// NODE pins on no circuit: what the part stamps goes to a scratch cell,
// and the timepoints it asks for are not taken (they are fixed).
class NoCircuit final : public AnalogCircuit {
public:
    double* rhsElement(int) override { return &scratch_; }
    double* matrixElement(int, int) override { return &scratch_; }
    void requestTimepoint(double) override {}

private:
    double scratch_ = 0;
};

// The first time in seconds that the model counts as picosecond `ps`
// (trunc(t / 1e-12)), as the bench's solver lands its timepoints.
double secondsOf(Picoseconds ps) {
    double t = static_cast<double>(ps) * 1e-12;
    while (std::trunc(t / 1e-12) < static_cast<double>(ps)) t = std::nextafter(t, std::numeric_limits<double>::max());
    while (t > 0 && std::trunc(std::nextafter(t, 0.0) / 1e-12) >= static_cast<double>(ps)) t = std::nextafter(t, 0.0);
    return t;
}

}  // namespace

UnconnectedEnd runUnconnected(const UnconnectedSettings& settings, const ModelLibrary& library,
                              PartObserver& observer) {
    UnconnectedEnd end;
    PartScript script;
    if (!loadPartScript(settings.script, settings.properties, script, end.error)) {
        end.kind = UnconnectedEnd::Kind::SetupError;
        return end;
    }
    // Each callback the part asks for at once is a delta of its own: the
    // library's rule ends an instant long before this limit, which holds
    // for a library that would not stop its part.
    Kernel kernel;
    kernel.limitEvents(std::numeric_limits<uint64_t>::max());
    kernel.limitInstant(2 * kMaxCallbacksAtOneInstant, std::numeric_limits<int64_t>::max());
    bool unsettled = false;
    auto runTo = [&](Picoseconds t) { unsettled = unsettled || kernel.run(t) != RunEnd::Finished; };

    PartSetup setup;
    setup.name = "U1";
    setup.scriptFile = settings.script;
    setup.properties = std::make_shared<const PartProperties>(script.properties);
    setup.maxCallbacks = settings.maxCallbacks;
    for (const std::string& pin : script.pins) setup.pins.push_back({pin, kernel.addNet(pin), PinDrive::PushPull, true});
    std::vector<std::vector<NetId>> controlBits;
    for (const ScriptInterface::Control& control : script.controls) {
        std::vector<NetId>& bits = controlBits.emplace_back();
        for (int i = 0; i < control.pinCount; ++i) {
            const std::string pin = std::string("CTL") + control.bus + std::to_string(i);
            bits.push_back(kernel.addNet(pin));
            setup.pins.push_back({pin, bits.back(), PinDrive::PushPull, true});
        }
    }
    setup.analoguePins = script.nodes;

    Watcher watcher(observer);
    BenchPart part(library, kernel, std::move(setup), watcher);
    part.order = 1;
    if (part.model() == nullptr) {
        end.kind = UnconnectedEnd::Kind::SetupError;
        end.error.code = "part-error";
        end.error.text = "the library made no model (out of memory?)";
        return end;
    }
    for (size_t k = 0; k < script.controls.size(); ++k) {
        const ScriptInterface::Control& c = script.controls[k];
        placeControl(kernel, controlBits[k], {{0, controlCode(c.startValue, c.minValue, c.maxValue, c.pinCount)}},
                     "U1." + c.name);
    }

    part.setupDigital();
    if (script.nodes.empty()) {
        runTo(settings.until);
    } else {
        NoCircuit circuit;
        part.analogueModel()->setup(&part, &circuit);
        ModelLibrary::rethrowKept();
        double ground[1] = {0};
        int64_t timepoints = 0;
        Picoseconds last = 0;   // the latest timepoint
        for (Picoseconds t = 0; t <= settings.until; t += settings.step) {
            runTo(t);
            if (part.callbacksRanOut() || watcher.stopped || unsettled) break;
            if (timepoints++ == settings.maxTimepoints) {
                end.kind = UnconnectedEnd::Kind::TooManyTimepoints;
                end.at = std::max(last, part.lastCallbackAt());
                return end;
            }
            last = t;
            const double seconds = secondsOf(t);
            part.analogueModel()->load(seconds, 0, ground, ground);
            ModelLibrary::rethrowKept();
            part.analogueModel()->accept(seconds, ground);
            ModelLibrary::rethrowKept();
            if (watcher.stopped || settings.until - t < settings.step) break;
        }
        if (!part.callbacksRanOut() && !watcher.stopped && !unsettled) runTo(settings.until);
        if (part.callbacksRanOut()) end.at = std::max(last, part.lastCallbackAt());
    }
    if (part.clockStoodStillAt() >= 0 || unsettled) {
        end.kind = UnconnectedEnd::Kind::ClockStandsStill;
        end.at = part.clockStoodStillAt() >= 0 ? part.clockStoodStillAt() : kernel.now();
    } else if (part.callbacksRanOut()) {
        end.kind = UnconnectedEnd::Kind::CallbacksRanOut;
        if (script.nodes.empty()) end.at = part.lastCallbackAt();
    }
    return end;
}

}  // namespace velmo::testbench
