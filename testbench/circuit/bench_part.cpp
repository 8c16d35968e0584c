#include "testbench/circuit/bench_part.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>

#include "velmo/library_log.h"

namespace velmo::testbench {

namespace {

const char* levelText(Level level) {
    static const char* const texts[] = {"0", "1", "x", "z"};
    return texts[static_cast<int>(level)];
}

}  // namespace

std::string canonicalPinName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '[' || c == ']') continue;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

// ---- BenchPin ----------------------------------------------------------------

BenchPin::BenchPin(BenchPart& part, NetId net, DriverId driver, PinDrive mode)
    : part_(part), net_(net), driver_(driver), mode_(mode) {}

int32_t BenchPin::index() const { return static_cast<int32_t>(this - part_.pinAt_); }

const std::string& BenchPin::name() const { return part_.pinNames_[index()]; }

inline void BenchPin::drive(int64_t timePs, Drive value) { part_.kernel_.drive(driver_, value, timePs); }

// Every slot the library calls answers through ModelLibrary::shield: see
// model_library.h.

int BenchPin::state() {
    const int code = stateCode(part_.kernel_.state(net_));
    if (part_.observer_.tracing) ModelLibrary::shield([&] { part_.trace(name() + " state " + std::to_string(code)); });
    return code;
}

bool BenchPin::isRising() {
    if (part_.observer_.tracing) ModelLibrary::shield([&] { part_.trace(name() + " rising " + (rising_ ? "1" : "0")); });
    return rising_;
}

bool BenchPin::isFalling() {
    if (part_.observer_.tracing)
        ModelLibrary::shield([&] { part_.trace(name() + " falling " + (falling_ ? "1" : "0")); });
    return falling_;
}

void BenchPin::driveLevel(int64_t timePs, bool level) {
    ModelLibrary::shield([&] {
        if (part_.observer_.hearingDrives) part_.observer_.pinDriven(*this, timePs, true, level ? 1 : 0);
        applyLevel(timePs, level);
    });
}

inline void BenchPin::applyLevel(int64_t timePs, bool level) {
    if (part_.observer_.tracing)
        part_.trace(name() + " driveLevel " + (level ? "1" : "0") + " @" + std::to_string(timePs));
    const Level l = level ? Level::High : Level::Low;
    switch (mode_) {
    case PinDrive::PushPull: drive(timePs, Drive::strong(l)); break;
    case PinDrive::OpenDrain: drive(timePs, level ? Drive::released() : Drive::strong(l)); break;
    case PinDrive::OpenSource: drive(timePs, level ? Drive::strong(l) : Drive::released()); break;
    }
}

void BenchPin::driveState(int64_t timePs, int state) {
    ModelLibrary::shield([&] {
        if (part_.observer_.tracing)
            part_.trace(name() + " driveState " + std::to_string(state) + " @" + std::to_string(timePs));
        if (part_.observer_.hearingDrives) part_.observer_.pinDriven(*this, timePs, false, state);
        drive(timePs, driveOfStateCode(state));
    });
}


// ---- BenchPart ---------------------------------------------------------------

BenchPart::BenchPart(const ModelLibrary& library, Kernel& kernel, PartSetup setup, PartObserver& observer)
    : kernel_(kernel), observer_(observer), library_(library), setup_(std::move(setup)) {
    pins_.reserve(setup_.pins.size());
    pinNames_.reserve(setup_.pins.size());
    for (PartSetup::Pin& p : setup_.pins) {
        const DriverId driver = kernel_.addDriver(p.net, setup_.name + "." + p.name);
        pins_.emplace_back(*this, p.net, driver, p.mode);
        pinNames_.push_back(std::move(p.name));
    }
    pinAt_ = pins_.data();
    wide_ = pins_.size() > kMaskedPins;
    callbacksLeft_ = setup_.maxCallbacks;
    std::set<NetId> unwatched;   // the nets of pins with nothing else on them
    for (const PartSetup::Pin& p : setup_.pins)
        if (p.alone) unwatched.insert(p.net);
    for (BenchPin& pin : pins_) {
        pinsOnNet_.emplace_back(pin.net_, &pin);
        pinsByName_.emplace_back(canonicalPinName(pin.name()), &pin);
    }
    // Stable: of two pins of one name, the last is found, as before.
    std::stable_sort(pinsByName_.begin(), pinsByName_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    setup_.pins.clear();   // the pins hold it now
    setup_.pins.shrink_to_fit();
    // Stable: the pins of one net stay in pin order.
    std::stable_sort(pinsOnNet_.begin(), pinsOnNet_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A net with one pin of the part on it is not told to the part while
    // that pin drives it strongly (its own output changing it); it is told
    // with the pin's index. Only the nets with several pins of the part on
    // them are looked up, in pinsOnNet_.
    std::vector<std::pair<NetId, BenchPin*>> shared;
    for (size_t i = 0; i < pinsOnNet_.size(); ++i) {
        const NetId net = pinsOnNet_[i].first;
        const bool withPrevious = i > 0 && pinsOnNet_[i - 1].first == net;
        const bool withNext = i + 1 < pinsOnNet_.size() && pinsOnNet_[i + 1].first == net;
        BenchPin& pin = *pinsOnNet_[i].second;
        if (withPrevious || withNext) shared.push_back(pinsOnNet_[i]);
        if (unwatched.count(net) != 0) continue;
        if (!withPrevious && !withNext) kernel_.watch(net, this, pin.driver_, pin.index());
        else if (!withPrevious) kernel_.watch(net, this);
    }
    pinsOnNet_.swap(shared);
    std::string device = "VELMO";
    for (const std::string& analogue : setup_.analoguePins) device += "|" + analogue;
    model_ = library_.create(device.c_str());
}

BenchPart::~BenchPart() {
    if (model_ != nullptr) library_.destroy(model_);
}

bool BenchPart::setupDigital() {
    if (model_ == nullptr) return false;
    trace("setup");
    digitalModel()->setup(this, this);
    ModelLibrary::rethrowKept();
    return true;
}

void BenchPart::trace(const std::string& call) const {
    if (observer_.tracing) observer_.partTrace(*this, call);
}

const char* BenchPart::propertyText(const char* name, int) {
    return ModelLibrary::shield<const char*>(nullptr, [&] { return findProperty(name); });
}

const char* BenchPart::findProperty(const char* name) const {
    const char* text = nullptr;
    if (name != nullptr && setup_.properties) {
        const auto found = setup_.properties->find(canonicalPinName(name));
        if (found != setup_.properties->end()) text = found->second.c_str();
    }
    if (observer_.tracing) {
        // A script carried in HDL is long; its start is enough to see it.
        std::string shown = text != nullptr ? text : "";
        if (shown.size() > 40) shown = shown.substr(0, 40) + "... (" + std::to_string(shown.size()) + " characters)";
        trace(std::string("property ") + (name != nullptr ? name : "(null)") +
              (text != nullptr ? " = " + shown : std::string(" absent")));
    }
    return text;
}

int BenchPart::analogNode(const char* pinName, int) {
    return ModelLibrary::shield(0, [&] {
        const auto found = pinName != nullptr ? analogueNodes.find(canonicalPinName(pinName)) : analogueNodes.end();
        const int node = found == analogueNodes.end() ? 0 : found->second;
        if (observer_.tracing)
            trace(std::string("analogNode ") + (pinName ? pinName : "(null)") + " = " + std::to_string(node));
        return node;
    });
}

DigitalPin* BenchPart::digitalPin(const char* pinName, int) {
    return ModelLibrary::shield<DigitalPin*>(nullptr, [&] {
        BenchPin* pin = nullptr;
        if (pinName != nullptr) {
            const std::string wanted = canonicalPinName(pinName);
            auto found = std::upper_bound(pinsByName_.begin(), pinsByName_.end(), wanted,
                                          [](const std::string& n, const auto& entry) { return n < entry.first; });
            if (found != pinsByName_.begin() && (--found)->first == wanted) pin = found->second;
        }
        if (observer_.tracing)
            trace(std::string("digitalPin ") + (pinName ? pinName : "(null)") + (pin ? " found" : " absent"));
        return pin;
    });
}

void BenchPart::message(PartObserver::Kind kind, const char* format, va_list args) {
    if (format == nullptr) return;
    va_list again;
    va_copy(again, args);
    char small[1024];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        text.assign(small, static_cast<size_t>(n));
    } else if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    if (kind == PartObserver::Kind::Error) observer_.partError(*this, readLibraryError(text));
    else observer_.partMessage(*this, kind, text);
}

void BenchPart::shieldedMessage(PartObserver::Kind kind, const char* format, va_list args) noexcept {
    ModelLibrary::shield([&] { message(kind, format, args); });
}

void BenchPart::logMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    shieldedMessage(PartObserver::Kind::Log, format, args);
    va_end(args);
}

void BenchPart::warningMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    shieldedMessage(PartObserver::Kind::Warning, format, args);
    va_end(args);
}

void BenchPart::errorMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    shieldedMessage(PartObserver::Kind::Error, format, args);
    va_end(args);
}

void BenchPart::systemValue(double* value, int) {
    if (value != nullptr) *value = setup_.tdScale;
    if (observer_.tracing) ModelLibrary::shield([&] { trace("systemValue"); });
}

void BenchPart::scheduleCallback(int64_t timePs, IDSIMMODEL*, int32_t id) {
    ModelLibrary::shield([&] {
        if (observer_.tracing) trace("scheduleCallback " + std::to_string(id) + " @" + std::to_string(timePs));
        kernel_.wakeAt(timePs, this, id);
    });
}

void BenchPart::netChanged(Kernel& kernel, NetId net, Level before) {
    const Level now = kernel.level(net);
    auto it = std::lower_bound(pinsOnNet_.begin(), pinsOnNet_.end(), net,
                               [](const std::pair<NetId, BenchPin*>& p, NetId n) { return p.first < n; });
    const auto first = it;
    for (; it != pinsOnNet_.end() && it->first == net; ++it) {
        BenchPin& pin = *it->second;
        // A pin the part drives strongly is its output: its own change
        // does not wake the part.
        if (kernel.driverValue(pin.driver_).strength == Strength::Strong) {
            pin.seen_ = now;
            pin.changed_ = false;
            continue;
        }
        inputChanged(kernel, pin, before);
    }
    // Every pin told is work: the event limit counts them, so that a net
    // with thousands of pins on it costs what it weighs.
    kernel.countDeliveries(static_cast<uint64_t>(it - first));
}

void BenchPart::taggedNetChanged(Kernel& kernel, NetId, int32_t tag, Level before) {
    // The kernel told the part only while the pin does not drive the net
    // strongly: it is an input.
    inputChanged(kernel, pinAt_[tag], before);
    kernel.countDeliveries(1);
}

void BenchPart::inputChanged(Kernel& kernel, BenchPin& pin, Level before) {
    if (!pin.changed_) {
        // What the part last saw here: the level before this change,
        // whether it read it then or drove it itself (and was not told of
        // its own changes).
        pin.seen_ = before;
        pin.changed_ = true;
        const size_t index = static_cast<size_t>(&pin - pinAt_);
        if (index < kMaskedPins) changedMask_ |= uint64_t{1} << index;
        else changedWide_.push_back(&pin);
    }
    if (!simulatePending_) {
        simulatePending_ = true;
        kernel.wakeAt(kernel.now(), this, kInputsChanged);
    }
}

bool BenchPart::see(Kernel& kernel, BenchPin& pin) {
    if (!pin.changed_) return false;
    const Level now = kernel.level(pin.net_);
    pin.rising_ = pin.seen_ == Level::Low && now == Level::High;
    pin.falling_ = pin.seen_ == Level::High && now == Level::Low;
    pin.seen_ = now;
    pin.changed_ = false;
    return true;
}

void BenchPart::wake(Kernel& kernel, int64_t tag) {
    if (tag != kInputsChanged) {
        if (callbacksLeft_ == 0) {
            callbacksRanOut_ = true;
            return;
        }
        --callbacksLeft_;
        lastCallbackAt_ = kernel.now();
        if (!callbacksNow_.admit(kernel.now()) && clockStoodStillAt_ < 0) clockStoodStillAt_ = kernel.now();
        if (observer_.tracing) trace("callback " + std::to_string(tag));
        ++digitalCalls_;
        digitalModel()->callback(kernel.now(), static_cast<int32_t>(tag));
        ModelLibrary::rethrowKept();
        return;
    }
    simulatePending_ = false;
    // Only the pins that changed, in pin order (as --trace shows them),
    // without a walk over every pin of a wide part: the first kMaskedPins
    // by their bits, then the ones past them.
    uint64_t seen = 0;
    for (uint64_t m = changedMask_; m != 0; m &= m - 1)
        if (see(kernel, pinAt_[std::countr_zero(m)])) seen |= m & (~m + 1);
    changedMask_ = 0;
    std::vector<BenchPin*>& wide = changedWide_;
    if (wide_) {
        // Mostly in pin order already (the pins of one net are): checking
        // is cheaper than sorting.
        auto before = [](const BenchPin* a, const BenchPin* b) { return std::less<const BenchPin*>{}(a, b); };
        if (!std::is_sorted(wide.begin(), wide.end(), before)) std::sort(wide.begin(), wide.end(), before);
        size_t kept = 0;
        for (BenchPin* pin : wide)
            if (see(kernel, *pin)) wide[kept++] = pin;
        wide.resize(kept);
    }
    const bool seenWide = wide_ && !wide.empty();
    if (seen == 0 && !seenWide) return;   // changed back before the part looked
    if (observer_.tracing) {
        std::string call = "simulate";
        auto show = [&](const BenchPin& pin) { call += std::string(" ") + pin.name() + "=" + levelText(pin.seen_); };
        for (uint64_t m = seen; m != 0; m &= m - 1) show(pinAt_[std::countr_zero(m)]);
        if (seenWide)
            for (BenchPin* pin : wide) show(*pin);
        trace(call);
    }
    ++digitalCalls_;
    // Net changes reach the part in the update phase, never during this
    // call: what it sees as rising or falling is this call's alone.
    digitalModel()->simulate(kernel.now(), 0);
    ModelLibrary::rethrowKept();
    for (uint64_t m = seen; m != 0; m &= m - 1) {
        BenchPin& pin = pinAt_[std::countr_zero(m)];
        pin.rising_ = pin.falling_ = false;
    }
    if (seenWide) {
        for (BenchPin* pin : wide) pin->rising_ = pin->falling_ = false;
        wide.clear();
    }
}

}  // namespace velmo::testbench
