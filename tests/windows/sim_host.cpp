// A played simulator: loads the model library by name, exactly as the
// simulator does (the two exported functions and nothing else), places
// parts, and drives them through the model's interface tables. Every
// message, pin drive, callback request, matrix and right-hand-side
// contribution and step decision is printed with the simulator time it was
// made at, so the Windows build run under wine and the Linux build must
// print the very same lines.
//
//   sim_host LIBRARY
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "model/simulator_interfaces.h"

namespace {

using CreateModel = IMIXEDMODEL*(VELMO_CDECL*)(const char*, void*);
using DeleteModel = void(VELMO_CDECL*)(IMIXEDMODEL*);

struct Library {
    CreateModel create = nullptr;
    DeleteModel destroy = nullptr;
    std::string directory;   // where the library file is, with its separator
};

bool loadLibrary(const char* path, Library& library) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) return false;
    library.create = reinterpret_cast<CreateModel>(reinterpret_cast<void*>(GetProcAddress(module, "createmixedmodel")));
    library.destroy = reinterpret_cast<DeleteModel>(reinterpret_cast<void*>(GetProcAddress(module, "deletemixedmodel")));
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return false;
    library.create = reinterpret_cast<CreateModel>(dlsym(module, "createmixedmodel"));
    library.destroy = reinterpret_cast<DeleteModel>(dlsym(module, "deletemixedmodel"));
#endif
    const std::string p = path;
    const size_t separator = p.find_last_of("\\/");
    library.directory = separator == std::string::npos ? "" : p.substr(0, separator + 1);
    return library.create != nullptr && library.destroy != nullptr;
}

int64_t simulatorNow = 0;   // time of the call being made, in picoseconds

void say(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("%lld  %s\n", static_cast<long long>(simulatorNow), text);
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string base64Of(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char b : bytes) {
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out.push_back(alphabet[(bits >> count) & 63]);
        }
    }
    if (count > 0) out.push_back(alphabet[(bits << (6 - count)) & 63]);
    while (out.size() % 4 != 0) out.push_back('=');
    return out;
}

class Pin : public DigitalPin {
public:
    explicit Pin(std::string name) : name_(std::move(name)) {}
    int code = 1;            // two low bits: 3 high, 1 low, 0 undefined; starts low
    bool rising = false, falling = false;

    int state() override { return code; }
    bool isRising() override { return rising; }
    bool isFalling() override { return falling; }
    void driveLevel(int64_t timePs, bool level) override {
        say("drive %s level %d @%lld", name_.c_str(), level ? 1 : 0, static_cast<long long>(timePs));
    }
    void driveState(int64_t timePs, int state) override {
        say("drive %s state %d @%lld", name_.c_str(), state, static_cast<long long>(timePs));
    }

private:
    std::string name_;
};

class Part : public PartInstance {
public:
    std::map<std::string, std::string> properties;
    std::map<std::string, std::unique_ptr<Pin>> pins;
    std::map<std::string, int> nodes;

    const char* propertyText(const char* name, int) override {
        auto it = properties.find(name);
        return it == properties.end() ? nullptr : it->second.c_str();
    }
    int analogNode(const char* pinName, int) override {
        auto it = nodes.find(pinName);
        say("node %s -> %d", pinName, it == nodes.end() ? 0 : it->second);
        return it == nodes.end() ? 0 : it->second;
    }
    DigitalPin* digitalPin(const char* pinName, int) override {
        auto it = pins.find(pinName);
        return it == pins.end() ? nullptr : it->second.get();
    }
    void logMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        show("log", format, args);
        va_end(args);
    }
    void warningMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        show("warning", format, args);
        va_end(args);
    }
    void errorMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        show("error", format, args);
        va_end(args);
    }

private:
    static void show(const char* kind, const char* format, va_list args) {
        char text[4096];
        std::vsnprintf(text, sizeof text, format, args);
        say("%s: %s", kind, text);
    }
};

struct Callback {
    int64_t timePs;
    IDSIMMODEL* model;
    int32_t id;
};

class Digital : public DigitalCircuit {
public:
    double scale = 1.0;
    std::vector<Callback> pending;

    void systemValue(double* value, int) override { *value = scale; }
    void scheduleCallback(int64_t timePs, IDSIMMODEL* model, int32_t id) override {
        say("callback request @%lld id %d", static_cast<long long>(timePs), id);
        pending.push_back({timePs, model, id});
    }
};

class Analog : public AnalogCircuit {
public:
    double* rhsElement(int node) override { return &cells_.emplace_back(Cell{"RHS[" + std::to_string(node) + "]", 0}).value; }
    double* matrixElement(int row, int column) override {
        return &cells_
                    .emplace_back(Cell{"G[" + std::to_string(row) + "][" + std::to_string(column) + "]", 0})
                    .value;
    }
    void requestTimepoint(double time) override { say("timepoint request %.12g", time); }

    // Prints every contribution of the load just made, in the order made.
    void showStamps() {
        for (const Cell& c : cells_)
            if (c.value != 0) say("  %s += %.12g", c.name.c_str(), c.value);
        cells_.clear();
    }

private:
    struct Cell {
        std::string name;
        double value;
    };
    std::deque<Cell> cells_;
};

enum class Source { Hex, Base64Split, FileBesideLibrary };

// One placed part and the simulator around it.
class Bench {
public:
    Bench(const Library& library, const char* name, const char* device) : library_(library) {
        std::printf("== %s\n", name);
        simulatorNow = 0;
        model_ = library.create(device, nullptr);
        // The simulator's view: the analogue table first, the digital one
        // right after it.
        spice_ = model_;
        dsim_ = reinterpret_cast<IDSIMMODEL*>(reinterpret_cast<char*>(model_) + sizeof(void*));
    }
    ~Bench() { library_.destroy(model_); }

    Part part;
    Digital digital;
    Analog analog;

    void script(const std::string& text, Source source) {
        switch (source) {
        case Source::Hex:
            part.properties["HDL"] = hexOf(text);
            break;
        case Source::Base64Split: {
            const std::string encoded = "B64:" + base64Of(text);
            const size_t half = encoded.size() / 2;
            part.properties["HDL"] = encoded.substr(0, half);
            part.properties["HDL1"] = encoded.substr(half);
            break;
        }
        case Source::FileBesideLibrary: {
            const std::string name = "velmo_check_script.velmo";
            std::FILE* file = std::fopen((library_.directory + name).c_str(), "wb");
            if (file != nullptr) {
                std::fwrite(text.data(), 1, text.size(), file);
                std::fclose(file);
            }
            part.properties["HDLFILE"] = name;
            break;
        }
        }
    }
    void pins(std::initializer_list<const char*> names) {
        for (const char* n : names) part.pins[n] = std::make_unique<Pin>(n);
    }

    void setupDigital() { dsim_->setup(&part, &digital); }
    void setupAnalog() { spice_->setup(&part, &analog); }

    // Delivers the due callbacks in time order (ties in request order).
    void runUntil(int64_t timePs) {
        for (;;) {
            size_t next = digital.pending.size();
            for (size_t i = 0; i < digital.pending.size(); ++i)
                if (digital.pending[i].timePs <= timePs &&
                    (next == digital.pending.size() || digital.pending[i].timePs < digital.pending[next].timePs))
                    next = i;
            if (next == digital.pending.size()) break;
            const Callback c = digital.pending[next];
            digital.pending.erase(digital.pending.begin() + static_cast<std::ptrdiff_t>(next));
            simulatorNow = c.timePs;
            say("callback id %d", c.id);
            c.model->callback(c.timePs, c.id);
        }
        simulatorNow = timePs;
    }

    void input(const char* pin, int level, int64_t timePs) {
        runUntil(timePs);
        Pin& p = *part.pins.at(pin);
        const int before = p.code & 3;
        p.code = level == 1 ? 3 : level == 0 ? 1 : 0;
        p.rising = before == 1 && level == 1;
        p.falling = before == 3 && level == 0;
        say("input %s = %d", pin, level);
        dsim_->simulate(timePs, 0);
        p.rising = p.falling = false;
    }

    void setBus(const char* stem, int width, uint32_t code, int64_t timePs) {
        runUntil(timePs);
        for (int i = 0; i < width; ++i) {
            std::string name = stem + std::to_string(i);
            if (part.pins.count(name) == 0) name = std::string(stem) + "[" + std::to_string(i) + "]";
            if (part.pins.count(name) != 0) part.pins[name]->code = ((code >> i) & 1) ? 3 : 1;
        }
        say("bus %s = 0x%x", stem, code);
        dsim_->simulate(timePs, 0);
    }

    void load(double time, const std::vector<double>& solution) {
        simulatorNow = std::llround(time * 1e12);
        say("load %.12g", time);
        std::vector<double> x = solution;
        spice_->load(time, 0, x.data(), nullptr);
        analog.showStamps();
    }
    void accept(double time, const std::vector<double>& solution) {
        simulatorNow = std::llround(time * 1e12);
        say("accept %.12g", time);
        std::vector<double> x = solution;
        spice_->accept(time, x.data());
    }
    void timestep(double time, double proposed) {
        double step = proposed;
        spice_->timestepLimit(time, &step);
        say("timestep at %.12g: %.12g -> %.12g", time, proposed, step);
    }
    void acLoad(size_t nodes) {
        say("ac load");
        std::vector<double> real(nodes, 0.0), imag(nodes, 0.0);
        spice_->acLoad(6.283185307179586e3, real.data(), imag.data());
        for (size_t i = 0; i < nodes; ++i)
            if (real[i] != 0) say("  AC[%d] += %.12g", static_cast<int>(i), real[i]);
        analog.showStamps();
    }
    void pinKinds(std::initializer_list<const char*> names) {
        for (const char* n : names) say("pin %s: analogue %d, digital %d", n, spice_->isAnalogPin(n), dsim_->isDigitalPin(n));
    }

private:
    const Library& library_;
    IMIXEDMODEL* model_ = nullptr;
    ISPICEMODEL* spice_ = nullptr;
    IDSIMMODEL* dsim_ = nullptr;
};

void counterScenario(const Library& library) {
    Bench b(library, "clocked counter on a PIN array", "COUNTER");
    b.script(
        "PIN CLK\n"
        "PIN Q[4]\n"
        "INT COUNT = 0\n"
        "ON BOOT\n"
        "  Q = 0\n"
        "ENDON\n"
        "ON EVENT EI_INPUT\n"
        "  IF CLK = POSEDGE THEN\n"
        "    COUNT = (COUNT + 1) MOD 16\n"
        "    Q = COUNT AFTER 5n\n"
        "    PRINT \"count \"; COUNT; \" at \"; TIME\n"
        "  ENDIF\n"
        "ENDON\n",
        Source::Hex);
    b.pins({"CLK", "Q0", "Q1", "Q[2]", "Q3"});
    b.setupDigital();
    b.runUntil(0);
    for (int64_t i = 1; i <= 5; ++i) {
        b.input("CLK", 1, i * 20000);
        b.input("CLK", 0, i * 20000 + 10000);
    }
    b.runUntil(200000);
}

void delayedDriveScenario(const Library& library) {
    Bench b(library, "delayed drives and callback times", "DELAY");
    b.script(
        "PIN GO, OUT\n"
        "ON EVENT EI_INPUT\n"
        "  OUT = 1 AFTER 1.5p\n"
        "  OUT = WLO AFTER 2.5n\n"
        "  CALLBACK 9 AFTER 1e300\n"
        "ENDON\n"
        "ON EVENT 9\n"
        "  PRINT \"never\"\n"
        "ENDON\n",
        Source::Hex);
    b.pins({"GO", "OUT"});
    b.setupDigital();
    b.runUntil(0);
    b.input("GO", 1, 1000);
    b.runUntil(10000);
}

void waitSleepScenario(const Library& library) {
    Bench b(library, "WAIT and SLEEP (script in Base64 over HDL and HDL1)", "WAITER");
    b.script(
        "PIN GO, OUT\n"
        "ON BOOT\n"
        "  OUT = 0\n"
        "  SLEEP FOR 1u\n"
        "  OUT = 1\n"
        "  PRINT \"awake at \"; TIME; \" event \"; EVTID\n"
        "  WAIT EI_INPUT\n"
        "  PRINT \"input at \"; TIME\n"
        "  OUT = SHI\n"
        "ENDON\n",
        Source::Base64Split);
    b.pins({"GO", "OUT"});
    b.setupDigital();
    b.runUntil(0);
    b.input("GO", 1, 500000);   // asleep: ignored
    b.runUntil(2000000);
    b.input("GO", 0, 3000000);
    b.input("GO", 1, 4000000);
}

void controlScenario(const Library& library) {
    Bench b(library, "CONTROL read from bus pins (script in an HDLFILE beside the library)", "KNOB");
    b.script(
        "CONTROL LEVEL = 50, MIN = 0, MAX = 100\n"
        "PIN OUT\n"
        "ON EVENT EI_INPUT\n"
        "  PRINT \"level \"; LEVEL\n"
        "  OUT = LEVEL > 50\n"
        "ENDON\n",
        Source::FileBesideLibrary);
    b.pins({"OUT"});
    for (int i = 0; i < 20; ++i) {
        const std::string name = i == 19 ? "CTLA[19]" : "CTLA" + std::to_string(i);
        b.part.pins[name] = std::make_unique<Pin>(name);
    }
    b.setupDigital();
    b.runUntil(0);
    b.setBus("CTLA", 20, 0x80000, 1000);
    b.setBus("CTLA", 20, 0xFFFFF, 2000);
    b.setBus("CTLA", 20, 0x40001, 3000);
}

void compileErrorScenario(const Library& library) {
    Bench b(library, "compile error", "BROKEN");
    b.script("PIN A\nA = (1 +\n", Source::Hex);
    b.pins({"A"});
    b.setupDigital();
    b.runUntil(0);
    b.input("A", 1, 1000);
}

void runtimeErrorScenario(const Library& library) {
    Bench b(library, "runtime error makes the model inert", "FAILING");
    b.script(
        "PIN A\n"
        "ON EVENT EI_INPUT\n"
        "  PRINT \"input\"\n"
        "  CALLBACK 0 AFTER 1m\n"
        "ENDON\n",
        Source::Hex);
    b.pins({"A"});
    b.setupDigital();
    b.runUntil(0);
    b.input("A", 1, 1000);
    b.input("A", 0, 2000);
}

void missingPinScenario(const Library& library) {
    Bench b(library, "missing pin", "PARTIAL");
    b.script("PIN A, GHOST\nA = 1 : GHOST = 1\nPRINT \"ghost reads \"; GHOST\n", Source::Hex);
    b.pins({"A"});
    b.setupDigital();
    b.runUntil(0);
}

void undecodableScenario(const Library& library) {
    Bench b(library, "undecodable HDL", "GARBLED");
    b.part.properties["HDL"] = "B64:UElO IEEK";
    b.pins({"A"});
    b.setupDigital();
    b.runUntil(0);
}

void analogueScenario(const Library& library) {
    Bench b(library, "analogue: voltage output behind ROUT, a live input, a SENSE", "AMP|IN|OUT|S1|S2");
    b.script(
        "NODE LIVE IN\n"
        "NODE V(OUT) = 0, SENSE(S1, S2)\n"
        "OUT = 2 * V(IN)\n"
        "PRINT \"t \"; TIME; \" sense \"; I(S1)\n",
        Source::Hex);
    b.part.properties["ROUT"] = "10";
    b.part.properties["ACMAG"] = "1";
    b.part.nodes = {{"IN", 1}, {"OUT", 2}, {"S1", 3}, {"S2", 4}};
    b.pinKinds({"in", "OUT", "CLK"});
    b.setupAnalog();
    b.setupDigital();
    const std::vector<double> first = {0, 1.0, 1.5, 0.002, 0.001};
    const std::vector<double> second = {0, 1.25, 2.0, 0.004, 0.001};
    b.load(0, first);
    b.load(0, first);
    b.accept(0, first);
    b.timestep(0, 1e-3);
    b.load(1e-6, second);
    b.accept(1e-6, second);
    b.acLoad(5);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);   // LF line ends, as on Linux
#endif
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sim_host LIBRARY\n");
        return 2;
    }
    Library library;
    if (!loadLibrary(argv[1], library)) {
        std::fprintf(stderr, "sim_host: cannot load %s or its two entry points\n", argv[1]);
        return 1;
    }
    counterScenario(library);
    delayedDriveScenario(library);
    waitSleepScenario(library);
    controlScenario(library);
    compileErrorScenario(library);
    runtimeErrorScenario(library);
    missingPinScenario(library);
    undecodableScenario(library);
    analogueScenario(library);
    std::remove((library.directory + "velmo_check_script.velmo").c_str());
    return 0;
}
