// A part placed on the bench: one model from the library, played only
// through the simulator's interface slots. The bench is the part's
// PartInstance (properties, pins, messages) and its DigitalCircuit
// (time-dilation value, callbacks); each of the part's pins is a DigitalPin
// on a net of the kernel.
//
// What the part sees:
//   - DigitalPin::state: the resolved net as a state code (below);
//     isRising / isFalling are true only during the simulate call that
//     delivers that change.
//   - one simulate call per delta in which the level of any of its input
//     pins changed. A pin is an input while the part does not drive it
//     strongly; its own strong drive changing its own net does not wake it.
//   - callbacks at their absolute times, through the callback slot, as
//     wake-ups of the kernel.
//   - its drives applied at the times it gives: driveState with the state
//     codes below; driveLevel as a strong drive, or as open drain (low or
//     released) / open source (high or released) when the bench says so.
//
// State codes (two low bits: the level; the next two: the strength):
//   level bits 1 low, 3 high, 0 undefined, 2 floating;
//   strength bits 12 strong, 4 weak, 0 none.
//   So 13 strong low, 15 strong high, 5 weak low, 7 weak high, 12 strong
//   undefined, 4 weak undefined, 2 floating. A code the part drives with
//   level bits 2, or with no strength bits, releases the pin.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/simulator_interfaces.h"
#include "velmo/diagnostic.h"
#include "velmo/instant_callbacks.h"
#include "testbench/circuit/kernel.h"
#include "testbench/circuit/model_library.h"

namespace velmo::testbench {

class BenchPart;
class BenchPin;

// Inline: a part reads a pin's state code on every input it looks at.
inline int stateCode(NetState s) {
    if (s.level == Level::Floating || s.strength == Strength::Floating) return 2;
    const int strength = s.strength == Strength::Strong ? 12 : 4;
    const int level = s.level == Level::Low ? 1 : s.level == Level::High ? 3 : 0;
    return strength | level;
}

inline Drive driveOfStateCode(int code) {
    const int levelBits = code & 3, strengthBits = code & 12;
    if (levelBits == 2 || strengthBits == 0) return Drive::released();
    const Level level = levelBits == 1 ? Level::Low : levelBits == 3 ? Level::High : Level::Undefined;
    return {level, strengthBits == 12 ? Strength::Strong : Strength::Weak};
}

// How driveLevel is applied on a pin.
enum class PinDrive : uint8_t { PushPull, OpenDrain, OpenSource };

// Where a part's messages and slot calls go.
class PartObserver {
public:
    virtual ~PartObserver() = default;
    enum class Kind { Log, Warning, Error };
    virtual void partMessage(const BenchPart& part, Kind kind, const std::string& text) = 0;
    // What the part gave the error slot, read from the library's line
    // (see velmo/library_log.h) once, where it arrives. An observer that
    // wants no errors need not listen.
    virtual void partError(const BenchPart& part, const Diagnostic& error) { (void)part, (void)error; }
    // One slot call between bench and part, for --trace.
    virtual void partTrace(const BenchPart& part, const std::string& call) = 0;
    // A drive the part made through one of its pins' drive slots, at the
    // time it gave: driveLevel's level (`byLevel`), or driveState's state
    // code. Only while `hearingDrives`.
    virtual void pinDriven(const BenchPin& pin, int64_t timePs, bool byLevel, int value) {
        (void)pin, (void)timePs, (void)byLevel, (void)value;
    }
    // A line another bench element logs (a bus master's transaction), with
    // the time it concerns, which may be before now.
    virtual void elementMessage(Picoseconds at, const std::string& element, const std::string& text) {
        (void)at, (void)element, (void)text;
    }
    // An element will log a line at `at` when what it began there ends;
    // its elementMessage closes it.
    virtual void elementOpen(Picoseconds at, const std::string& element) { (void)at, (void)element; }
    // What the element began ends with no line.
    virtual void elementIdle(const std::string& element) { (void)element; }
    bool tracing = false;
    bool hearingDrives = false;
};

// One pin of a part, on one net. Small, as a part's pins lie side by side
// and a bench of thousands of parts reads one of them per drive: the name,
// which only messages and traces read, lives with the part.
class BenchPin final : public DigitalPin {
public:
    BenchPin(BenchPart& part, NetId net, DriverId driver, PinDrive mode);

    int state() override;
    bool isRising() override;
    bool isFalling() override;
    void driveLevel(int64_t timePs, bool level) override;
    void driveState(int64_t timePs, int state) override;

    const std::string& name() const;
    NetId net() const { return net_; }
    DriverId driver() const { return driver_; }

private:
    friend class BenchPart;
    void applyLevel(int64_t timePs, bool level);
    void drive(int64_t timePs, Drive value);
    int32_t index() const;           // in the part's pin list

    BenchPart& part_;
    NetId net_;
    DriverId driver_;
    PinDrive mode_;
    Level seen_ = Level::Floating;   // level the part last saw on the pin
    bool changed_ = false;           // changed since the part last saw it
    bool rising_ = false, falling_ = false;
};

// Everything the bench says about one part.
using PartProperties = std::map<std::string, std::string>;

struct PartSetup {
    std::string name;                                 // the element name, e.g. XU1
    std::string scriptFile;   // where the part's script lines are, for messages; "" for an HDL property
    int benchLine = 0;        // the part's line in the bench file
    // HDL / HDLFILE and the part's own; shared by the parts of one script
    // and the same properties, as the script they carry is long. Null for
    // none.
    std::shared_ptr<const PartProperties> properties;
    struct Pin {
        std::string name;   // as the part shows it (CLK, Q[3], CTLA0)
        NetId net;
        PinDrive mode = PinDrive::PushPull;
        // Nothing else on its net: every change of it is the part's own
        // drive, which the part is not told of.
        bool alone = false;
    };
    std::vector<Pin> pins;
    // Analogue pins, for the device string (the part's ISPICEMODEL side).
    std::vector<std::string> analoguePins;
    double tdScale = 1.0;   // what DigitalCircuit slot 0 answers
    // The most callbacks the bench delivers to the part; the ones past it
    // it keeps back (velmo run --max-events).
    uint64_t maxCallbacks = UINT64_MAX;
};

// On a cache line of its own: the bases' tables and what every event of
// the part reads share the first two lines, whatever lies beside it.
// Element first, so that the kernel's wake-ups (the most frequent calls)
// reach it without a this-adjusting thunk.
class alignas(64) BenchPart final : public Element, public PartInstance, public DigitalCircuit, public NetWatcher {
public:
    BenchPart(const ModelLibrary& library, Kernel& kernel, PartSetup setup, PartObserver& observer);
    ~BenchPart();   // deletemixedmodel
    BenchPart(const BenchPart&) = delete;
    BenchPart& operator=(const BenchPart&) = delete;

    // Calls the model's digital setup slot; true when a model was created.
    bool setupDigital();

    const std::string& name() const { return setup_.name; }
    const std::string& scriptFile() const { return setup_.scriptFile; }
    int benchLine() const { return setup_.benchLine; }
    const std::vector<BenchPin>& pins() const { return pins_; }
    IMIXEDMODEL* model() const { return model_; }
    ISPICEMODEL* analogueModel() const { return model_; }
    IDSIMMODEL* digitalModel() const { return model_; }
    Kernel& kernel() const { return kernel_; }
    PartObserver& observer() const { return observer_; }
    // The model's simulate and callback calls so far: the analogue side
    // looks at the part's outputs again after an instant that made any.
    uint64_t digitalCalls() const { return digitalCalls_; }
    // When the part's callbacks first kept coming due at one instant past
    // the library's limit (velmo/instant_callbacks.h), so that the library
    // stopped it there; -1 while they have not.
    Picoseconds clockStoodStillAt() const { return clockStoodStillAt_; }
    // Whether a callback was kept back for setup's maxCallbacks, and the
    // time of the last one delivered.
    bool callbacksRanOut() const { return callbacksRanOut_; }
    Picoseconds lastCallbackAt() const { return lastCallbackAt_; }

    // ---- PartInstance -----------------------------------------------------
    const char* propertyText(const char* name, int zero) override;
    int analogNode(const char* pinName, int zero) override;
    DigitalPin* digitalPin(const char* pinName, int zero) override;
    void logMessage(const char* format, ...) override;
    void warningMessage(const char* format, ...) override;
    void errorMessage(const char* format, ...) override;

    // ---- DigitalCircuit ---------------------------------------------------
    void systemValue(double* value, int zero) override;
    void scheduleCallback(int64_t timePs, IDSIMMODEL* model, int32_t id) override;

    // ---- the kernel's side --------------------------------------------------
    void wake(Kernel& kernel, int64_t tag) override;
    // A net with several of the part's pins on it.
    void netChanged(Kernel& kernel, NetId net, Level before) override;
    // A net with one pin of the part on it: `tag` is the pin's index.
    void taggedNetChanged(Kernel& kernel, NetId net, int32_t tag, Level before) override;

private:
    friend class BenchPin;
    static constexpr int64_t kInputsChanged = INT64_MIN;   // wake tag of a simulate call
    void trace(const std::string& call) const;
    void message(PartObserver::Kind kind, const char* format, va_list args);
    void shieldedMessage(PartObserver::Kind kind, const char* format, va_list args) noexcept;
    const char* findProperty(const char* name) const;
    // An input pin's level changed: the part is to look at it.
    void inputChanged(Kernel& kernel, BenchPin& pin, Level before);
    // The level the part now sees on a changed pin; false when the pin is
    // no longer an input (the part has since driven it strongly).
    static bool see(Kernel& kernel, BenchPin& pin);
    static constexpr size_t kMaskedPins = 64;   // the pins changedMask_ holds

    // What the part's events touch comes first, beside the kernel's own
    // fields of its bases, so that a bench of thousands of parts reads few
    // cache lines per part and event: these and the bases fill two.
    Kernel& kernel_;
    PartObserver& observer_;
    IMIXEDMODEL* model_ = nullptr;
    bool simulatePending_ = false;
    bool callbacksRanOut_ = false;
    bool wide_ = false;   // more than kMaskedPins pins: changedWide_ is in use
    uint64_t digitalCalls_ = 0;
    // The inputs changed since the last simulate call: bit i for pin i of
    // the first kMaskedPins (a set, in pin order, without a list to keep),
    // changedWide_ for the pins past those.
    uint64_t changedMask_ = 0;
    uint64_t callbacksLeft_ = 0;   // setup's maxCallbacks less the callbacks delivered
    Picoseconds lastCallbackAt_ = 0;
    InstantCallbacks callbacksNow_;
    BenchPin* pinAt_ = nullptr;    // pins_.data()

    // In one block, so that a part's pins share cache lines. Never grows
    // after construction: the model keeps pointers to them.
    std::vector<BenchPin> pins_;
    std::vector<BenchPin*> changedWide_;
    Picoseconds clockStoodStillAt_ = -1;
    // The pins on the nets that several of the part's pins are on, by net
    // (sorted): such a net's change finds them without a tree walk.
    std::vector<std::pair<NetId, BenchPin*>> pinsOnNet_;
    std::vector<std::string> pinNames_;   // by pin, as the part shows them
    const ModelLibrary& library_;
    PartSetup setup_;
    std::vector<std::pair<std::string, BenchPin*>> pinsByName_;   // by canonical name, sorted

public:
    // Node numbers of analogue pins, set by whoever solves the analogue side.
    std::map<std::string, int> analogueNodes;
};

// "Q[3]" and "q3" are one pin: upper case, a bus index without brackets.
std::string canonicalPinName(const std::string& name);

}  // namespace velmo::testbench
