// A played simulator: loads the model library by name, exactly as the
// simulator does (the two exported functions and nothing else), places
// parts, and drives them through the model's interface tables. Every
// message, pin drive, callback request, matrix and right-hand-side
// contribution and step decision is printed with the simulator time it was
// made at, so every build of the host must print the very same lines: on
// Linux with the Linux library, and on Windows (under wine) with
// RODUVU.DLL, both from the MinGW-w64 compiler and for the Microsoft C++
// ABI, the one the simulator itself is built with.
//
//   sim_host LIBRARY
//
// The host uses no C++ library and formats every number itself (doubles as
// exact hexadecimal floating point), so that the Microsoft-ABI build needs
// no C runtime (VELMO_NO_CRT: clang --target=i686-pc-windows-msvc, linked
// by lld-link against kernel32 alone) and all builds print alike.
#include <cstdarg>
#include <cstdint>

#if defined(VELMO_NO_CRT)
// The few kernel32 functions the host needs, declared as Windows does.
extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void* __stdcall CreateFileA(const char* name, unsigned long access, unsigned long share,
                                                  void* security, unsigned long disposition, unsigned long flags,
                                                  void* templateFile);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) int __stdcall DeleteFileA(const char* name);
__declspec(dllimport) char* __stdcall GetCommandLineA();
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

// What the compiler may call on its own, and the marker of floating-point
// use that the Microsoft toolchain expects, without a C runtime.
int _fltused = 0;
// The count is an unsigned int because size_t is 32 bits wide on the i686 target, so the signature
// matches the one the compiler calls.
void* memset(void* to, int byte, unsigned int n) {
    auto* p = static_cast<unsigned char*>(to);
    while (n-- > 0) *p++ = static_cast<unsigned char>(byte);
    return to;
}
// Bytes go from low addresses to high, so the two regions must not overlap with the destination
// above the source.
void* memcpy(void* to, const void* from, unsigned int n) {
    auto* p = static_cast<unsigned char*>(to);
    const auto* q = static_cast<const unsigned char*>(from);
    while (n-- > 0) *p++ = *q++;
    return to;
}
}
#elif defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <dlfcn.h>

#include <cstdio>
#endif

#include "model/simulator_interfaces.h"

namespace {

// ---- Text, without a library -------------------------------------------

size_t lengthOf(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// The loop stops at the first difference or at the end of a, and the last comparison is true only
// when both strings end there. For "Q1" and "Q10" it compares the terminator with '0' and gives
// false.
bool same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// A string of bounded length; what does not fit is cut off.
template <size_t Capacity>
struct Text {
    // The zeroes make an empty text a valid C string, and let objects holding a Text be
    // constant-initialised.
    char data[Capacity] = {};
    size_t size = 0;

    Text() = default;
    Text(const char* s) { add(s); }   // NOLINT: used like a string
    const char* c_str() const { return data; }
    Text& add(char c) {
        // One byte is kept back for the terminator, so size stays at most Capacity - 1 and the
        // write to data[size] below stays inside the array even when the character is dropped.
        if (size + 1 < Capacity) data[size++] = c;
        data[size] = '\0';
        return *this;
    }
    Text& add(const char* s) {
        while (*s != '\0') add(*s++);
        return *this;
    }
    // Takes exactly n characters without looking for a terminator, so s must have at least n of
    // them.
    Text& add(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) add(s[i]);
        return *this;
    }
    Text& addNumber(int64_t x) {
        char digits[24];
        int n = 0;
        // Negating after the conversion to unsigned avoids signed overflow: the smallest int64_t
        // becomes 2^63. That has 19 digits, which digits[24] holds easily, as the sign is added
        // separately.
        uint64_t rest = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
        // Decimal digits with 32-bit divisions only: a 64-bit one would be a
        // call into the C runtime on 32-bit Windows.
        do {
            const auto high = static_cast<uint32_t>(rest >> 32), low = static_cast<uint32_t>(rest);
            // Long division by ten, high half first; its remainder is carried into the low half.
            // For rest = 4294967296, high is 1 and low 0, so highQuotient is 0 and highRemainder
            // 1.
            const uint32_t highQuotient = high / 10, highRemainder = high % 10;
            const uint64_t lowPart = (static_cast<uint64_t>(highRemainder) << 32) | low;
            // lowPart < 10 * 2^32: split it in two 32-bit steps.
            const auto upper = static_cast<uint32_t>(lowPart >> 16), lower = static_cast<uint32_t>(lowPart & 0xFFFF);
            const uint32_t upperQuotient = upper / 10, carry = upper % 10;
            const uint32_t lowerValue = (carry << 16) | lower;
            // carry is below 10, so lowerValue is below 655360 and its tenth fits in 16 bits,
            // clear of upperQuotient. Continuing with 4294967296: upper is 65536, upperQuotient
            // 6553, carry 6, lowerValue 393216; the digit is 6 and lowQuotient 429496729.
            const uint32_t lowQuotient = (upperQuotient << 16) | (lowerValue / 10);
            digits[n++] = static_cast<char>('0' + lowerValue % 10);
            rest = (static_cast<uint64_t>(highQuotient) << 32) | lowQuotient;
        } while (rest != 0);
        // The digits were produced lowest first, so they are added backwards after the sign. Zero
        // still has one digit, because the loop above runs at least once.
        if (x < 0) add('-');
        while (n > 0) add(digits[--n]);
        return *this;
    }
    Text& addHex(uint64_t x) {
        static const char kDigits[] = "0123456789abcdef";
        // Leading zero digits are skipped, but the search stops at shift 0 so that zero is written
        // as "0".
        int shift = 60;
        while (shift > 0 && ((x >> shift) & 15) == 0) shift -= 4;
        for (; shift >= 0; shift -= 4) add(kDigits[(x >> shift) & 15]);
        return *this;
    }
    // A double exactly, as C's %a writes it: -0x1.8p+1, 0x0p+0, inf, nan.
    Text& addDouble(double x) {
        // Works on the bits alone: sign, 11 bits of exponent, 52 bits of fraction. For -3.0 the
        // exponent field is 1024 and the top fraction digit 8, which gives -0x1.8p+1.
        uint64_t bits = 0;
        memcpyBits(&bits, &x);
        if (bits >> 63) add('-');
        const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
        uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
        if (exponent == 0x7FF) return add(fraction != 0 ? "nan" : "inf");
        if (exponent == 0 && fraction == 0) return add("0x0p+0");
        // A zero exponent field with a nonzero fraction is a subnormal number: it has no implied
        // leading 1, and its power is fixed at -1022 below.
        add(exponent == 0 ? "0x0" : "0x1");
        if (fraction != 0) {
            add('.');
            static const char kDigits[] = "0123456789abcdef";
            // Each digit is cleared once written, so the loop ends as soon as only zeroes remain
            // and no trailing zeroes are printed. At shift 0 the mask is 0, so it ends there at
            // the latest.
            for (int shift = 48; fraction != 0; shift -= 4) {
                add(kDigits[(fraction >> shift) & 15]);
                fraction &= (uint64_t{1} << shift) - 1;
            }
        }
        const int power = exponent == 0 ? -1022 : exponent - 1023;
        // addNumber writes the minus sign of a negative power itself; only the plus sign has to be
        // added here.
        add('p').add(power < 0 ? "" : "+");
        return addNumber(power);
    }

private:
    static void memcpyBits(uint64_t* to, const double* from) {
        const auto* q = reinterpret_cast<const unsigned char*>(from);
        uint64_t v = 0;
        // Byte 7 goes in first and ends up as the most significant, so this relies on doubles
        // being stored little-endian.
        for (int i = 7; i >= 0; --i) v = (v << 8) | q[i];
        *to = v;
    }
};

using Line = Text<8192>;

// printf for the few conversions the host and the model use: %s, %d,
// %lld, %x and %%.
void formatInto(Line& out, const char* format, va_list args) {
    // The arguments are taken from args purely by what the format says, so each one must have
    // exactly the type its conversion reads. An unknown conversion is copied out as it stands and
    // takes no argument.
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') {
            out.add(*f);
            continue;
        }
        ++f;
        if (*f == 's') {
            const char* s = va_arg(args, const char*);
            out.add(s != nullptr ? s : "(null)");
        } else if (*f == 'd') {
            out.addNumber(va_arg(args, int));
        } else if (*f == 'x') {
            out.addHex(va_arg(args, unsigned int));
        } else if (f[0] == 'l' && f[1] == 'l' && f[2] == 'd') {
            // The tests run left to right and stop at the first mismatch, so a format that ends
            // after "%l" is not read beyond its terminator.
            out.addNumber(va_arg(args, long long));
            // Leaves f on the 'd'; the loop's own increment then steps past it.
            f += 2;
        } else if (*f == '%') {
            out.add('%');
        } else {
            out.add('%').add(*f);
            // With a lone % at the end, f already stands on the terminator, and the loop's
            // increment would carry it past the end of the format.
            if (*f == '\0') break;
        }
    }
}

// ---- The platform ---------------------------------------------------------

void writeOut(const char* data, size_t size) {
#if defined(VELMO_NO_CRT)
    unsigned long written = 0;
    WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), data, static_cast<unsigned long>(size), &written, nullptr);
#else
    std::fwrite(data, 1, size, stdout);
#endif
}

bool writeFile(const char* path, const char* data, size_t size) {
#if defined(VELMO_NO_CRT)
    void* file = CreateFileA(path, 0x40000000 /* GENERIC_WRITE */, 0, nullptr, 2 /* CREATE_ALWAYS */, 0x80, nullptr);
    // CreateFileA reports failure as a handle of -1 and not as null.
    if (file == reinterpret_cast<void*>(-1)) return false;
    unsigned long written = 0;
    const bool ok = WriteFile(file, data, static_cast<unsigned long>(size), &written, nullptr) != 0;
    CloseHandle(file);
    return ok;
#else
    // Binary mode keeps the script's line ends as single LF characters on Windows too.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
#endif
}

void removeFile(const char* path) {
#if defined(VELMO_NO_CRT)
    DeleteFileA(path);
#else
    std::remove(path);
#endif
}

using CreateModel = IMIXEDMODEL*(VELMO_CDECL*)(const char*, void*);
using DeleteModel = void(VELMO_CDECL*)(IMIXEDMODEL*);

// The module handle is not kept, so the library stays loaded until the process ends and the two
// pointers stay valid for every scenario.
struct Library {
    CreateModel create = nullptr;
    DeleteModel destroy = nullptr;
    Text<1024> directory;   // where the library file is, with its separator
};

bool loadLibrary(const char* path, Library& library) {
#if defined(_WIN32)
    auto* module = reinterpret_cast<void*>(LoadLibraryA(path));
    if (module == nullptr) return false;
    // LoadLibraryA returns HMODULE with windows.h but void* in the declarations above; taking the
    // type from the call lets the same line serve both builds.
    auto* m = static_cast<decltype(LoadLibraryA(path))>(module);
    library.create = reinterpret_cast<CreateModel>(reinterpret_cast<void*>(GetProcAddress(m, "createmixedmodel")));
    library.destroy = reinterpret_cast<DeleteModel>(reinterpret_cast<void*>(GetProcAddress(m, "deletemixedmodel")));
#else
    // RTLD_NOW resolves every function reference at load time, so an unresolved one makes dlopen
    // fail here and not in the middle of a scenario.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return false;
    library.create = reinterpret_cast<CreateModel>(dlsym(module, "createmixedmodel"));
    library.destroy = reinterpret_cast<DeleteModel>(dlsym(module, "deletemixedmodel"));
#endif
    // Cuts the path after its last slash of either kind: "build/libm.so" gives separator 6 and the
    // directory "build/". A path without one leaves the directory empty, so files beside the
    // library are then named relative to the working directory.
    size_t separator = lengthOf(path);
    while (separator > 0 && path[separator - 1] != '/' && path[separator - 1] != '\\') --separator;
    library.directory.add(path, separator);
    return library.create != nullptr && library.destroy != nullptr;
}

// ---- The transcript -------------------------------------------------------

int64_t simulatorNow = 0;   // time of the call being made, in picoseconds

// Arguments must suit formatInto. An int64_t has to be cast to long long for %lld, since the two
// are different types on 64-bit Linux.
void say(const char* format, ...) {
    Line line;
    line.addNumber(simulatorNow).add("  ");
    va_list args;
    va_start(args, format);
    formatInto(line, format, args);
    va_end(args);
    line.add('\n');
    writeOut(line.c_str(), line.size);
}

void sayHeading(const char* name) {
    Line line;
    line.add("== ").add(name).add('\n');
    writeOut(line.c_str(), line.size);
}

// The longest result, such as -0x1.fffffffffffffp-1022, has 24 characters and fits. The text is
// returned by value, so a c_str() taken from it is good only within the same full expression, as
// in a call to say.
Text<32> number(double x) { return Text<32>().addDouble(x); }

using Value = Text<4096>;   // a property value or a script

Value hexOf(const char* bytes) {
    static const char kDigits[] = "0123456789abcdef";
    Value out;
    for (const char* b = bytes; *b != '\0'; ++b) {
        // Without the cast, a byte above 0x7F could be negative where char is signed and would
        // index outside kDigits.
        const auto c = static_cast<unsigned char>(*b);
        out.add(kDigits[c >> 4]).add(kDigits[c & 15]);
    }
    return out;
}

// Bits gather in a queue of which only the lowest count are still wanted; older ones shift out of
// the top harmlessly. The bytes 0x50 0x49 0x4e ("PIN") come out as the four characters "UElO".
Value base64Of(const char* bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Value out;
    uint32_t bits = 0;
    int count = 0;
    for (const char* b = bytes; *b != '\0'; ++b) {
        bits = (bits << 8) | static_cast<unsigned char>(*b);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out.add(kAlphabet[(bits >> count) & 63]);
        }
    }
    // Two or four bits may be left over; they are filled up with zero bits to a last character. A
    // single "P" gives "UA", which the padding below completes to "UA==".
    if (count > 0) out.add(kAlphabet[(bits << (6 - count)) & 63]);
    while (out.size % 4 != 0) out.add('=');
    return out;
}

// ---- The simulator's objects ----------------------------------------------

class Pin final : public DigitalPin {
public:
    Text<32> name;
    int code = 1;            // two low bits: 3 high, 1 low, 0 undefined; starts low
    // Set by Bench::input just for the simulate call that reports the change, and false at other
    // times, so a callback sees no edge.
    bool rising = false, falling = false;

    int state() override { return code; }
    bool isRising() override { return rising; }
    bool isFalling() override { return falling; }
    // A drive is only printed. It does not change code, so the model reads back the level the host
    // last set on the pin, not its own output.
    void driveLevel(int64_t timePs, bool level) override {
        say("drive %s level %d @%lld", name.c_str(), level ? 1 : 0, static_cast<long long>(timePs));
    }
    void driveState(int64_t timePs, int state) override {
        say("drive %s state %d @%lld", name.c_str(), state, static_cast<long long>(timePs));
    }
};

struct Property {
    Text<16> name;
    Value value;
};

// The name is not copied, so it must outlive the part; string literals do.
struct Node {
    const char* name;
    int number;
};

class Part final : public PartInstance {
public:
    static constexpr int kMaxPins = 32;
    // setProperty and addPin rely on their callers to stay within these arrays. The largest uses
    // are three properties in the analogue scenario and 21 pins in the CONTROL scenario.
    Property properties[4];
    int propertyCount = 0;
    Pin pins[kMaxPins];
    int pinCount = 0;
    Node nodes[4] = {};
    int nodeCount = 0;

    // An existing property is overwritten in place, so a pointer that propertyText gave out
    // earlier then shows the new text.
    void setProperty(const char* name, const Value& value) {
        Property* p = find(name);
        if (p == nullptr) {
            p = &properties[propertyCount++];
            p->name = Text<16>(name);
        }
        p->value = value;
    }
    // The comparison is case-sensitive, and a name that was not placed gives null, which
    // digitalPin passes straight to the model.
    Pin* pin(const char* name) {
        for (int i = 0; i < pinCount; ++i)
            if (same(pins[i].name.c_str(), name)) return &pins[i];
        return nullptr;
    }
    // The name is copied, so a caller may pass the text of a temporary.
    void addPin(const char* name) { pins[pinCount++].name = Text<32>(name); }

    // The pointer leads into this part's own storage and stays valid as long as the part does.
    // Null means that the property was not set, as distinct from an empty value.
    const char* propertyText(const char* name, int) override {
        const Property* p = find(name);
        return p == nullptr ? nullptr : p->value.c_str();
    }
    // A name that is not in the table yields node 0. The lookup itself is printed, so the
    // transcript also shows which nodes the model asks for and in what order.
    int analogNode(const char* pinName, int) override {
        int number = 0;
        for (int i = 0; i < nodeCount; ++i)
            if (same(nodes[i].name, pinName)) number = nodes[i].number;
        say("node %s -> %d", pinName, number);
        return number;
    }
    DigitalPin* digitalPin(const char* pinName, int) override { return pin(pinName); }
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
    Property* find(const char* name) {
        for (int i = 0; i < propertyCount; ++i)
            if (same(properties[i].name.c_str(), name)) return &properties[i];
        return nullptr;
    }
    static void show(const char* kind, const char* format, va_list args) {
        // The message is formatted completely first and then passed on as a %s argument, so a
        // percent sign in the model's text is not taken as a conversion a second time.
        Line text;
        formatInto(text, format, args);
        say("%s: %s", kind, text.c_str());
    }
};

struct Callback {
    int64_t timePs;
    IDSIMMODEL* model;
    int32_t id;
};

class Digital final : public DigitalCircuit {
public:
    static constexpr int kMaxPending = 64;
    double scale = 1.0;
    Callback pending[kMaxPending] = {};
    int pendingCount = 0;

    // The same value answers whichever system value is asked for, since the index is ignored.
    void systemValue(double* value, int) override { *value = scale; }
    void scheduleCallback(int64_t timePs, IDSIMMODEL* model, int32_t id) override {
        say("callback request @%lld id %d", static_cast<long long>(timePs), id);
        // The request is printed even when the list is full, but then it is not stored and will
        // not be delivered.
        if (pendingCount < kMaxPending) pending[pendingCount++] = {timePs, model, id};
    }
};

class Analog final : public AnalogCircuit {
public:
    // Each call hands out a fresh cell, even for an element already asked for. Two contributions
    // to one element thus appear as two lines, and their order stays visible. The pointer may be
    // used until the next showStamps.
    double* rhsElement(int node) override { return &add(Text<24>("RHS[").addNumber(node).add(']'))->value; }
    double* matrixElement(int row, int column) override {
        return &add(Text<24>("G[").addNumber(row).add("][").addNumber(column).add(']'))->value;
    }
    void requestTimepoint(double time) override { say("timepoint request %s", number(time).c_str()); }

    // Prints every contribution of the load just made, in the order made.
    void showStamps() {
        // Elements that were asked for but left at zero are not printed. Emptying the list
        // afterwards lets the next load start from the first cell again.
        for (int i = 0; i < count_; ++i)
            if (cells_[i].value != 0) say("  %s += %s", cells_[i].name.c_str(), number(cells_[i].value).c_str());
        count_ = 0;
    }

private:
    struct Cell {
        Text<24> name;
        double value = 0;
    };
    Cell* add(const Text<24>& name) {
        // Past 128 elements the model still gets a valid address to add to, but that shared cell
        // is not printed.
        if (count_ == kMaxCells) return &overflow_;
        // The cell may hold a value from an earlier load, so it is reset before its address goes
        // out.
        cells_[count_] = {name, 0};
        return &cells_[count_++];
    }
    static constexpr int kMaxCells = 128;
    Cell cells_[kMaxCells] = {};
    Cell overflow_ = {};
    int count_ = 0;
};

// The ways a script reaches the model: as hexadecimal in HDL, as Base64 cut in two over HDL and
// HDL1, or as a file named by HDLFILE.
enum class Source { Hex, Base64Split, FileBesideLibrary };

const char* const kScriptFile = "velmo_check_script.velmo";

// One placed part and the simulator around it. Each scenario has its own,
// in static storage: the objects are large, and without a C runtime only
// constant-initialised objects are ready before the host starts.
class Bench {
public:
    // Has to come first on a bench: script() needs library_ for the file's directory, and the
    // other calls need the model. The clock returns to 0 so that each scenario's times start
    // afresh.
    void place(const Library& library, const char* name, const char* device) {
        library_ = &library;
        sayHeading(name);
        simulatorNow = 0;
        model_ = library.create(device, nullptr);
        // The simulator's view: the analogue table first, the digital one
        // right after it.
        spice_ = model_;
        // The distance is 4 bytes in a 32-bit build and 8 in a 64-bit one. It holds only while the
        // model object starts with its two table pointers and nothing lies between them.
        dsim_ = reinterpret_cast<IDSIMMODEL*>(reinterpret_cast<char*>(model_) + sizeof(void*));
    }
    // The library that made the model also destroys it. This must be the last call on a bench,
    // because model_, its two views and any pending callbacks still point to the destroyed object.
    void remove() { library_->destroy(model_); }

    Part part;
    Digital digital;
    Analog analog;

    void script(const char* text, Source source) {
        switch (source) {
        case Source::Hex:
            part.setProperty("HDL", hexOf(text));
            break;
        case Source::Base64Split: {
            // The cut falls at half the length, prefix included, and not on a group of four. With
            // 12 characters, HDL would get "B64:" and two more, so the parts can be decoded only
            // after they are joined.
            const Value encoded = Value("B64:").add(base64Of(text).c_str());
            const size_t half = encoded.size / 2;
            part.setProperty("HDL", Value().add(encoded.data, half));
            part.setProperty("HDL1", Value(encoded.data + half));
            break;
        }
        case Source::FileBesideLibrary: {
            // Large enough for a full directory of 1023 characters plus the 24 of the file name.
            Text<1100> path(library_->directory.c_str());
            path.add(kScriptFile);
            writeFile(path.c_str(), text, lengthOf(text));
            // Only the bare name is given, so the model has to work out the directory from where
            // its library lies.
            part.setProperty("HDLFILE", Value(kScriptFile));
            break;
        }
        }
    }
    template <class... Names>
    void pins(Names... names) {
        (part.addPin(names), ...);
    }

    // The model receives the addresses of part and digital, so the bench must not move before
    // remove().
    void setupDigital() { dsim_->setup(&part, &digital); }
    void setupAnalog() { spice_->setup(&part, &analog); }

    // Delivers the due callbacks in time order (ties in request order).
    void runUntil(int64_t timePs) {
        // The list is searched anew after each delivery, because a callback may request another
        // that is also due. With requests at 30, 10 and 10 and a limit of 20, the two at 10 run in
        // the order requested and the one at 30 stays.
        for (;;) {
            int next = -1;
            for (int i = 0; i < digital.pendingCount; ++i)
                if (digital.pending[i].timePs <= timePs &&
                    (next < 0 || digital.pending[i].timePs < digital.pending[next].timePs))
                    next = i;
            if (next < 0) break;
            // Copied out before the entry is removed, as the shift below overwrites its slot and
            // the callback itself may append to the list.
            const Callback c = digital.pending[next];
            for (int i = next; i + 1 < digital.pendingCount; ++i) digital.pending[i] = digital.pending[i + 1];
            --digital.pendingCount;
            // Set before the model is called, so that whatever it prints from inside the callback
            // bears the callback's time.
            simulatorNow = c.timePs;
            say("callback id %d", c.id);
            c.model->callback(c.timePs, c.id);
        }
        simulatorNow = timePs;
    }

    void input(const char* name, int level, int64_t timePs) {
        // Callbacks due up to and including this time run first and still see the old level of the
        // pin.
        runUntil(timePs);
        // The pin must have been placed; the result of the lookup is used without a check.
        Pin& p = *part.pin(name);
        const int before = p.code & 3;
        p.code = level == 1 ? 3 : level == 0 ? 1 : 0;
        // An edge needs a defined level on both sides: low to high is rising, high to low falling.
        // A change from or to the undefined state, or a repeated level, is neither.
        p.rising = before == 1 && level == 1;
        p.falling = before == 3 && level == 0;
        say("input %s = %d", name, level);
        dsim_->simulate(timePs, 0);
        // Cleared at once, or the next simulate for another pin would report this edge again.
        p.rising = p.falling = false;
    }

    void setBus(const char* stem, int width, uint32_t code, int64_t timePs) {
        runUntil(timePs);
        // Bit i goes to the pin named stem followed by i, or else stem[i]; bits without a pin are
        // skipped. All pins change before the single simulate call, so the model sees the complete
        // code, and no edge flags are set. The width may be at most 32.
        for (int i = 0; i < width; ++i) {
            Pin* p = part.pin(Text<32>(stem).addNumber(i).c_str());
            if (p == nullptr) p = part.pin(Text<32>(stem).add('[').addNumber(i).add(']').c_str());
            if (p != nullptr) p->code = ((code >> i) & 1) ? 3 : 1;
        }
        say("bus %s = 0x%x", stem, code);
        dsim_->simulate(timePs, 0);
    }

    // Analogue times are given in picoseconds and handed on in seconds.
    void load(int32_t timePs, const double (&solution)[5]) {
        simulatorNow = timePs;
        const double time = timePs * 1e-12;
        say("load %s", number(time).c_str());
        double x[5];
        // The model gets a writable copy, so nothing it stores there can reach the caller's
        // constant values or a later call.
        for (int i = 0; i < 5; ++i) x[i] = solution[i];
        spice_->load(time, 0, x, nullptr);
        // Must follow every load: it prints what that load contributed and empties the list for
        // the next one.
        analog.showStamps();
    }
    void accept(int32_t timePs, const double (&solution)[5]) {
        simulatorNow = timePs;
        const double time = timePs * 1e-12;
        say("accept %s", number(time).c_str());
        double x[5];
        for (int i = 0; i < 5; ++i) x[i] = solution[i];
        // No showStamps follows, so an element the model asked for here would be printed with the
        // next load.
        spice_->accept(time, x);
    }
    // Does not move simulatorNow, so the line carries the time of the call before it. The step
    // starts out as the proposal and is printed unchanged if the model does not lower or replace
    // it.
    void timestep(int32_t timePs, double proposed) {
        const double time = timePs * 1e-12;
        double step = proposed;
        spice_->timestepLimit(time, &step);
        say("timestep at %s: %s -> %s", number(time).c_str(), number(proposed).c_str(), number(step).c_str());
    }
    void acLoad() {
        say("ac load");
        double real[5] = {}, imag[5] = {};
        spice_->acLoad(6.283185307179586e3, real, imag);
        // These entries are indexed by node number like the solution. Matrix and right-hand-side
        // elements requested during the same call are listed after them.
        for (int i = 0; i < 5; ++i)
            if (real[i] != 0) say("  AC[%d] += %s", i, number(real[i]).c_str());
        analog.showStamps();
    }
    template <class... Names>
    void pinKinds(Names... names) {
        (say("pin %s: analogue %d, digital %d", names, spice_->isAnalogPin(names), dsim_->isDigitalPin(names)), ...);
    }

private:
    const Library* library_ = nullptr;
    // Owned from place() to remove(); spice_ and dsim_ are two views of this same object and are
    // not released separately.
    IMIXEDMODEL* model_ = nullptr;
    ISPICEMODEL* spice_ = nullptr;
    IDSIMMODEL* dsim_ = nullptr;
};

void counterScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "clocked counter on a PIN array", "COUNTER");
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
    // Q[2] is spelled with brackets and its neighbours without, so the array is complete only if
    // the model accepts both spellings.
    b.pins("CLK", "Q0", "Q1", "Q[2]", "Q3");
    b.setupDigital();
    // Delivers anything that setup requested for time 0 before the first input arrives.
    b.runUntil(0);
    // The clock rises at 20000, 40000 and so on up to 100000 ps and falls 10000 ps after each
    // rise. Five rises bring COUNT to 5, well short of its wrap at 16.
    for (int64_t i = 1; i <= 5; ++i) {
        b.input("CLK", 1, i * 20000);
        b.input("CLK", 0, i * 20000 + 10000);
    }
    b.runUntil(200000);
    b.remove();
}

void delayedDriveScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "delayed drives and callback times", "DELAY");
    // The delays probe the conversion to whole picoseconds: 1.5p falls between two of them, and
    // 1e300 seconds is far beyond the roughly 9.2 million seconds an int64_t can hold.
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
    b.pins("GO", "OUT");
    b.setupDigital();
    b.runUntil(0);
    b.input("GO", 1, 1000);
    // The input at 1000 ps puts the 2.5n drive at 3500 ps, well inside this run.
    b.runUntil(10000);
    b.remove();
}

void waitSleepScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "WAIT and SLEEP (script in Base64 over HDL and HDL1)", "WAITER");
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
    b.pins("GO", "OUT");
    b.setupDigital();
    b.runUntil(0);
    b.input("GO", 1, 500000);   // asleep: ignored
    // The sleep of 1u from time 0 ends at 1000000 ps, so this run passes the wake-up and leaves
    // the script at its WAIT. The falling input at 3000000 ps is then the first one it can see.
    b.runUntil(2000000);
    b.input("GO", 0, 3000000);
    b.input("GO", 1, 4000000);
    b.remove();
}

void controlScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "CONTROL read from bus pins (script in an HDLFILE beside the library)", "KNOB");
    b.script(
        "CONTROL LEVEL = 50, MIN = 0, MAX = 100\n"
        "PIN OUT\n"
        "ON EVENT EI_INPUT\n"
        "  PRINT \"level \"; LEVEL\n"
        "  OUT = LEVEL > 50\n"
        "ENDON\n",
        Source::FileBesideLibrary);
    b.pins("OUT");
    // Pins 0 to 18 get plain names and pin 19 the bracketed one, so setBus has to use its second
    // spelling for the top bit.
    for (int i = 0; i < 20; ++i)
        b.part.addPin(i == 19 ? Text<32>("CTLA[19]").c_str() : Text<32>("CTLA").addNumber(i).c_str());
    b.setupDigital();
    b.runUntil(0);
    // The three codes set bit 19 alone, then all twenty bits, then bits 18 and 0.
    b.setBus("CTLA", 20, 0x80000, 1000);
    b.setBus("CTLA", 20, 0xFFFFF, 2000);
    b.setBus("CTLA", 20, 0x40001, 3000);
    b.remove();
}

void compileErrorScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "compile error", "BROKEN");
    // The expression ends inside an open parenthesis. The host carries on with the normal sequence
    // of calls, so the transcript also shows how the model answers them after the failure.
    b.script("PIN A\nA = (1 +\n", Source::Hex);
    b.pins("A");
    b.setupDigital();
    b.runUntil(0);
    b.input("A", 1, 1000);
    b.remove();
}

void runtimeErrorScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "runtime error makes the model inert", "FAILING");
    b.script(
        "PIN A\n"
        "ON EVENT EI_INPUT\n"
        "  PRINT \"input\"\n"
        "  CALLBACK 0 AFTER 1m\n"
        "ENDON\n",
        Source::Hex);
    b.pins("A");
    b.setupDigital();
    b.runUntil(0);
    b.input("A", 1, 1000);
    // The second input is the real check: an inert model prints no "input" for it.
    b.input("A", 0, 2000);
    b.remove();
}

void missingPinScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "missing pin", "PARTIAL");
    // GHOST is declared and used by the script but is not among the placed pins, so digitalPin
    // returns null for it.
    b.script("PIN A, GHOST\nA = 1 : GHOST = 1\nPRINT \"ghost reads \"; GHOST\n", Source::Hex);
    b.pins("A");
    b.setupDigital();
    b.runUntil(0);
    b.remove();
}

void undecodableScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "undecodable HDL", "GARBLED");
    // Set directly, since script() would encode the text properly. The value has the Base64 prefix
    // but a space among its characters, which is not in the alphabet.
    b.part.setProperty("HDL", Value("B64:UElO IEEK"));
    b.pins("A");
    b.setupDigital();
    b.runUntil(0);
    b.remove();
}

void analogueScenario(const Library& library) {
    static constinit Bench b;
    b.place(library, "analogue: voltage output behind ROUT, a live input, a SENSE", "AMP|IN|OUT|S1|S2");
    b.script(
        "NODE LIVE IN\n"
        "NODE V(OUT) = 0, SENSE(S1, S2)\n"
        "OUT = 2 * V(IN)\n"
        "PRINT \"t \"; TIME; \" sense \"; I(S1)\n",
        Source::Hex);
    b.part.setProperty("ROUT", Value("10"));
    b.part.setProperty("ACMAG", Value("1"));
    // The numbers are also the indices into the solution arrays below: entry 1 is the voltage at
    // IN, 2 at OUT, 3 at S1 and 4 at S2. Entry 0 belongs to no named node and holds 0.
    b.part.nodes[0] = {"IN", 1};
    b.part.nodes[1] = {"OUT", 2};
    b.part.nodes[2] = {"S1", 3};
    b.part.nodes[3] = {"S2", 4};
    b.part.nodeCount = 4;
    // Asks for a name in the wrong case and for one that the script does not mention, besides a
    // regular one.
    b.pinKinds("in", "OUT", "CLK");
    b.setupAnalog();
    b.setupDigital();
    const double first[5] = {0, 1.0, 1.5, 0.002, 0.001};
    const double second[5] = {0, 1.25, 2.0, 0.004, 0.001};
    // The same point is loaded twice before it is accepted, as a simulator does while it iterates,
    // so the transcript shows whether a repeated load contributes the same again.
    b.load(0, first);
    b.load(0, first);
    b.accept(0, first);
    b.timestep(0, 1e-3);
    // This is 1e-6 seconds. IN has risen from 1.0 to 1.25, so the script's 2 * V(IN) goes from 2
    // to 2.5.
    b.load(1000000, second);
    b.accept(1000000, second);
    b.acLoad();
    b.remove();
}

// The scenarios, given the library's path; the process's exit status.
int play(const char* path) {
    static constinit Library library;
    if (!loadLibrary(path, library)) {
        const char message[] = "sim_host: cannot load the library or its two entry points\n";
        // The size includes the terminator, which must not be written out.
        writeOut(message, sizeof message - 1);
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
    // The path is built just as in Bench::script, and the file is removed only after the last
    // scenario has destroyed its model.
    removeFile(Text<1100>(library.directory.c_str()).add(kScriptFile).c_str());
    return 0;
}

}  // namespace

#if defined(VELMO_NO_CRT)
// The process starts here, with no C runtime: the library's path is the
// command line's last word.
extern "C" void hostStart() {
    const char* line = GetCommandLineA();
    static constinit Text<1024> last;
    bool quoted = false;
    // A blank outside quotes starts a new word only if another word follows, so several blanks
    // count as one and a trailing blank does not erase the path. Quotes are dropped, but blanks
    // inside them are kept, as in "C:\my dir\R.DLL".
    for (const char* c = line; *c != '\0'; ++c) {
        if (*c == '"') {
            quoted = !quoted;
        } else if ((*c == ' ' || *c == '\t') && !quoted) {
            if (c[1] != ' ' && c[1] != '\t' && c[1] != '\0') last = Text<1024>();
        } else {
            last.add(*c);
        }
    }
    // Without a C runtime there is no caller to return the status to, so the process must be ended
    // explicitly.
    ExitProcess(static_cast<unsigned int>(play(last.c_str())));
}
#else
int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);   // LF line ends, as on Linux
#endif
    // Lines collect in a 64 KiB buffer and are written when it fills or when main returns.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    if (argc != 2) {
        // Goes to stderr, so standard output holds nothing but a transcript; status 2 sets wrong
        // usage apart from the 1 of a library that does not load.
        std::fprintf(stderr, "usage: sim_host LIBRARY\n");
        return 2;
    }
    return play(argv[1]);
}
#endif
