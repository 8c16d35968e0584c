// The digital face of the model: binding the script's pins to the part's,
// booting a digital script, and turning simulate and callback calls into
// engine deliveries at the simulator's time.
#include <cctype>
#include <string>

#include "model/hdl_model.h"

namespace {

// "D7" -> "D[7]": the name under which a bus pin of the part carries a
// script pin. Empty when the name has no trailing digits or is all digits.
std::string busFormOf(const std::string& name) {
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    if (digits == name.size() || digits == 0) return {};
    return name.substr(0, digits) + "[" + name.substr(digits) + "]";
}

constexpr int32_t bootCallbackId = -1;

}  // namespace

void HdlModel::setup(PartInstance* part, DigitalCircuit* circuit) {
    guarded([&] {
        digitalCircuit = circuit;
        if (!setupCommon(part)) return;
        if (pins.empty()) {
            pins.reserve(engine.pinNames().size());
            for (const std::string& name : engine.pinNames()) {
                DigitalPin* pin = instance->digitalPin(name.c_str(), 0);
                if (pin == nullptr) {
                    const std::string bus = busFormOf(name);
                    if (!bus.empty()) pin = instance->digitalPin(bus.c_str(), 0);
                }
                if (pin == nullptr)
                    instance->warningMessage("[VELMO] script pin %s is not a pin of this part", name.c_str());
                pins.push_back(pin);
            }
        }
        // Scripts with NODEs start at the first analogue timepoint instead.
        if (!engine.hasNodes() && digitalCircuit != nullptr)
            digitalCircuit->scheduleCallback(0, this, bootCallbackId);
    });
}

void HdlModel::bootDigital() {
    booted = true;   // before the run, so that the boot happens once
    std::string error;
    if (!engine.boot(*this, error)) failRun(error.c_str());
}

void HdlModel::simulate(int64_t timePs, int) {
    guarded([&] {
        if (!ready) return;
        setTime(timePs);
        // The first input change of a digital script only boots it.
        if (!booted && !engine.hasNodes()) {
            bootDigital();
            return;
        }
        std::string error;
        if (!engine.onInputChange(*this, error)) failRun(error.c_str());
    });
}

void HdlModel::callback(int64_t timePs, int32_t id) {
    guarded([&] {
        if (!ready) return;
        // Callbacks that keep coming due at one instant would hold the
        // simulation there for ever: the part stops instead.
        if (!callbacksNow.admit(timePs)) {
            const std::string text = "the clock stands still at " + std::to_string(timePs) + " ps: " +
                                     std::to_string(velmo::kMaxCallbacksAtOneInstant) +
                                     " callbacks in a row came due there";
            failRun(text.c_str());
            return;
        }
        setTime(timePs);
        if (id == bootCallbackId) {
            if (!booted) bootDigital();
            return;
        }
        if (!booted && !engine.hasNodes()) bootDigital();
        if (!ready) return;
        std::string error;
        if (!engine.onCallback(*this, id, error)) failRun(error.c_str());
    });
}
