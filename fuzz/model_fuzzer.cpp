// The model as the simulator sees it: createmixedmodel with a fuzz-chosen
// device string and part properties, both setups, then a fuzz-chosen
// sequence of the interface slots (input changes, callbacks, loads, AC
// loads, timestep limits, accepts), and deletemixedmodel. The input is the
// device string on its first line, NAME=VALUE property lines up to an empty
// line, and the script, which the part carries in HDL when the properties
// give neither HDL nor HDLFILE.
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "model/simulator_interfaces.h"

namespace {

using velmo::fuzz::FuzzInput;

constexpr int kNodes = 8;   // solver nodes 1 ... 7, 0 is ground

class FuzzPin final : public DigitalPin {
public:
    int code = 0;
    bool rising = false, falling = false;
    int state() override { return code; }
    bool isRising() override { return rising; }
    bool isFalling() override { return falling; }
    void driveLevel(int64_t, bool) override {}
    void driveState(int64_t, int) override {}
};

class FuzzPart final : public PartInstance {
public:
    std::map<std::string, std::string> properties;
    std::map<std::string, std::unique_ptr<FuzzPin>> pins;

    const char* propertyText(const char* name, int) override {
        const auto it = properties.find(name);
        return it == properties.end() ? nullptr : it->second.c_str();
    }
    // Every name is a node, numbered by its first letter.
    int analogNode(const char* name, int) override { return static_cast<unsigned char>(name[0]) % kNodes; }
    // Every name is a pin, but for names beginning with Z.
    DigitalPin* digitalPin(const char* name, int) override {
        if (name[0] == 'Z') return nullptr;
        std::unique_ptr<FuzzPin>& pin = pins[name];
        if (!pin) pin = std::make_unique<FuzzPin>();
        return pin.get();
    }
    // The formats are the model's own, with string arguments only.
    void logMessage(const char* format, ...) override { consume(format); }
    void warningMessage(const char* format, ...) override { consume(format); }
    void errorMessage(const char* format, ...) override { consume(format); }

private:
    static void consume(const char*) {}
};

class FuzzDigital final : public DigitalCircuit {
public:
    std::multimap<int64_t, int32_t> callbacks;
    void systemValue(double* value, int) override { *value = 1.0; }
    void scheduleCallback(int64_t timePs, IDSIMMODEL*, int32_t id) override { callbacks.emplace(timePs, id); }
};

class FuzzAnalog final : public AnalogCircuit {
public:
    double matrix[kNodes][kNodes] = {};
    double rhs[kNodes] = {};
    double* rhsElement(int node) override { return node >= 0 && node < kNodes ? &rhs[node] : nullptr; }
    double* matrixElement(int row, int column) override {
        return row >= 0 && row < kNodes && column >= 0 && column < kNodes ? &matrix[row][column] : nullptr;
    }
    void requestTimepoint(double) override {}
};

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// An HDLFILE may name a plain file of the current directory only: the
// fuzzer must not wander the file system (or wait on a terminal).
bool harmlessFileName(const std::string& name) {
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

void readPart(const std::string& text, std::string& device, FuzzPart& part) {
    size_t at = text.find('\n');
    device = text.substr(0, at);
    while (at != std::string::npos) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        if (line.empty()) break;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
        if (name == "HDLFILE" && !harmlessFileName(value)) continue;
        part.properties[name] = value;
    }
    if (!part.properties.count("HDL") && !part.properties.count("HDLFILE"))
        part.properties["HDL"] = hex(at == std::string::npos ? std::string() : text.substr(at + 1));
}

constexpr int kMaxSteps = 64;
constexpr int kMaxCallbacks = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::string device;
    FuzzPart part;
    readPart(input.text, device, part);
    FuzzDigital digital;
    FuzzAnalog analog;
    IMIXEDMODEL* model = createmixedmodel(device.c_str(), nullptr);
    if (model == nullptr) return 0;
    ISPICEMODEL* spice = model;
    IDSIMMODEL* dsim = model;
    spice->setup(&part, &analog);
    dsim->setup(&part, &digital);

    int64_t nowPs = 0;
    double solution[kNodes] = {};
    int callbacks = 0;
    for (int step = 0; step < kMaxSteps && !input.done(); ++step) {
        const uint8_t kind = input.next();
        const double now = static_cast<double>(nowPs) * 1e-12;
        switch (kind % 8) {
        case 0: {   // an input change on some pin
            if (part.pins.empty()) break;
            auto pin = part.pins.begin();
            std::advance(pin, input.next() % part.pins.size());
            const int before = pin->second->code & 3;
            pin->second->code = input.next() % 4;
            pin->second->rising = before == 1 && pin->second->code == 3;
            pin->second->falling = before == 3 && pin->second->code == 1;
            nowPs = velmo::fuzz::later(nowPs, input.next() * 1000);
            dsim->simulate(nowPs, 0);
            pin->second->rising = pin->second->falling = false;
            break;
        }
        case 1:     // the callbacks due next, a few at a time
            for (int k = 0; k < 16 && !digital.callbacks.empty() && callbacks < kMaxCallbacks; ++k, ++callbacks) {
                const auto next = digital.callbacks.begin();
                const auto [time, id] = *next;
                digital.callbacks.erase(next);
                if (time > nowPs) nowPs = time;
                dsim->callback(nowPs, id);
            }
            break;
        case 2:     // a load at a new time, with the solver's iterate
            nowPs = velmo::fuzz::later(nowPs, (kind >> 3) * 1000000);
            solution[1 + input.next() % (kNodes - 1)] = static_cast<int8_t>(input.next()) / 8.0;
            spice->load(static_cast<double>(nowPs) * 1e-12, 0, solution, nullptr);
            break;
        case 3: spice->accept(now, solution); break;
        case 4: {
            double real[kNodes] = {}, imaginary[kNodes] = {};
            spice->acLoad(1e3, real, imaginary);
            break;
        }
        case 5: {
            double proposed = (kind >> 3) * 1e-6;
            spice->timestepLimit(now, &proposed);
            break;
        }
        case 6:
            spice->isAnalogPin(device.c_str());
            dsim->isDigitalPin("A");
            break;
        default:
            spice->runControl(kind);
            dsim->actuate(now, kind);
            spice->indicate(now, nullptr);
            break;
        }
    }
    deletemixedmodel(model);
    return 0;
}
