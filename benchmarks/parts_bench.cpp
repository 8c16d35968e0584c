// Many placed parts of one script, as the simulator drives them: each part
// is made by createmixedmodel and set up through the model's slots, then
// every part sees every input change of a shared input bus. The script is
// a small digital part, 8 inputs copied to 8 outputs; a second table gives
// the same part with an array of 1,024 INTs beside, which it never touches,
// so that the figures show what a part's cells cost.
//
// For N = 1, 100 and 10,000 parts the table gives, each the best of a few
// rounds: the time to create and set up one part (both setups and the
// boot), the heap bytes one part keeps, and the time per input change of
// one part. Parts whose script is the same text share one compiled
// program, so a part costs only its own state.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/hdl_model.h"
#include "model/script_source.h"

namespace {

// Live heap bytes: every block carries its size in front of it.
size_t liveBytes = 0;
constexpr size_t kHeader = alignof(std::max_align_t);

}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    liveBytes += size;
    return block + kHeader;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    liveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// Over-aligned objects (a model on cache lines of its own) count too: the
// size and the block sit in the two words before the aligned address.
__attribute__((noinline)) void* operator new(std::size_t size, std::align_val_t alignment) {
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), kHeader);
    auto* block = static_cast<unsigned char*>(std::malloc(size + align + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + kHeader;
    auto* aligned = reinterpret_cast<unsigned char*>((start + align - 1) & ~(align - 1));
    reinterpret_cast<std::size_t*>(aligned)[-1] = size;
    reinterpret_cast<void**>(aligned)[-2] = block;
    liveBytes += size;
    return aligned;
}
__attribute__((noinline)) void operator delete(void* p, std::align_val_t) noexcept {
    if (p == nullptr) return;
    liveBytes -= static_cast<std::size_t*>(p)[-1];
    std::free(static_cast<void**>(p)[-2]);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept {
    operator delete(p, alignment);
}

namespace {

constexpr char kScript[] =
    "PIN I[8], O[8]\n"
    "ON EVENT EI_INPUT\n"
    "  O = I\n"
    "ENDON\n";

constexpr char kArrayScript[] =
    "PIN I[8], O[8]\n"
    "INT A[1024]\n"
    "ON EVENT EI_INPUT\n"
    "  O = I\n"
    "ENDON\n";

// One bus of pins that every part's pins are: a net the simulator shares.
class BenchPin : public DigitalPin {
public:
    int level = 0;
    int previous = 0;
    int state() override { return level; }
    bool isRising() override { return level == 1 && previous == 0; }
    bool isFalling() override { return level == 0 && previous == 1; }
    void driveLevel(int64_t, bool) override {}
    void driveState(int64_t, int) override {}
};

class BenchPart : public PartInstance {
public:
    std::map<std::string, std::string> properties;
    std::map<std::string, BenchPin> pins;
    int errors = 0;

    const char* propertyText(const char* name, int) override {
        auto it = properties.find(name);
        return it == properties.end() ? nullptr : it->second.c_str();
    }
    int analogNode(const char*, int) override { return 0; }
    DigitalPin* digitalPin(const char* name, int) override {
        auto it = pins.find(name);
        return it == pins.end() ? nullptr : &it->second;
    }
    void logMessage(const char*, ...) override {}
    void warningMessage(const char*, ...) override {}
    void errorMessage(const char*, ...) override { ++errors; }
};

class BenchDigital : public DigitalCircuit {
public:
    void systemValue(double* value, int) override { *value = 1.0; }
    void scheduleCallback(int64_t, IDSIMMODEL*, int32_t) override {}
};

class BenchAnalog : public AnalogCircuit {
public:
    double cell = 0;
    double* rhsElement(int) override { return &cell; }
    double* matrixElement(int, int) override { return &cell; }
    void requestTimepoint(double) override {}
};

using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

struct Figures {
    double setupNs = 0;      // create + setup + boot, per part
    double bytes = 0;        // heap kept, per part
    double eventNs = 0;      // one input change of one part
};

Figures measure(BenchPart& part, BenchDigital& digital, BenchAnalog& analog, size_t count) {
    std::vector<IMIXEDMODEL*> models(count);
    const size_t bytesBefore = liveBytes;
    const auto setupStart = Clock::now();
    for (IMIXEDMODEL*& model : models) {
        model = createmixedmodel("COPY8", nullptr);
        static_cast<ISPICEMODEL*>(model)->setup(&part, &analog);
        static_cast<IDSIMMODEL*>(model)->setup(&part, &digital);
        static_cast<IDSIMMODEL*>(model)->callback(0, -1);   // the boot the digital setup asked for
    }
    Figures f;
    f.setupNs = nanoseconds(Clock::now() - setupStart) / static_cast<double>(count);
    f.bytes = static_cast<double>(liveBytes - bytesBefore) / static_cast<double>(count);

    // About a million events however many parts there are; the input that
    // changes walks the bus.
    const size_t rounds = std::max<size_t>(4, 1000000 / count);
    int64_t timePs = 1000;
    const auto eventStart = Clock::now();
    for (size_t round = 0; round < rounds; ++round) {
        BenchPin& input = part.pins["I" + std::to_string(round % 8)];
        input.previous = input.level;
        input.level = 1 - input.level;
        for (IMIXEDMODEL* model : models) static_cast<IDSIMMODEL*>(model)->simulate(timePs, 0);
        timePs += 1000;
    }
    f.eventNs = nanoseconds(Clock::now() - eventStart) / static_cast<double>(rounds * count);
    for (IMIXEDMODEL* model : models) deletemixedmodel(model);
    return f;
}

// The table for the parts of `script`, `counts` of them at a time; false
// when the script failed in a part.
bool measureScript(const char* title, const char* script, std::initializer_list<size_t> counts) {
    BenchPart part;
    std::vector<velmo::PropertyLine> lines;
    std::string error;
    velmo::encodeScriptProperties(script, velmo::HdlEncoding::Base64, 200, lines, error);
    for (const auto& line : lines) part.properties[line.name] = line.value;
    for (int k = 0; k < 8; ++k) {
        part.pins["I" + std::to_string(k)];
        part.pins["O" + std::to_string(k)];
    }
    BenchDigital digital;
    BenchAnalog analog;

    std::printf("%s\n%8s %16s %14s %14s\n", title, "parts", "setup us/part", "bytes/part", "ns/event");
    for (const size_t count : counts) {
        Figures best = measure(part, digital, analog, count);
        for (int repeat = 0; repeat < 2; ++repeat) {
            const Figures f = measure(part, digital, analog, count);
            best.setupNs = std::min(best.setupNs, f.setupNs);
            best.bytes = std::min(best.bytes, f.bytes);
            best.eventNs = std::min(best.eventNs, f.eventNs);
        }
        std::printf("%8zu %16.2f %14.0f %14.1f\n", count, best.setupNs / 1000, best.bytes, best.eventNs);
    }
    if (part.errors != 0) {
        std::fprintf(stderr, "the script failed in %d parts\n", part.errors);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    bool ok = measureScript("8 inputs to 8 outputs", kScript, {1, 100, 10000});
    // 10,000 of these would hold over half a gigabyte today.
    ok = measureScript("\nthe same with INT A[1024]", kArrayScript, {1, 100, 1000}) && ok;
    return ok ? 0 : 1;
}
