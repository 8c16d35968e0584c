// Reading a part's script from its properties or its HDLFILE, and the
// encoders that produce those properties.
#include "model/script_source.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#endif

namespace velmo {

namespace {

constexpr char base64Marker[] = "B64:";
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char hexDigits[] = "0123456789ABCDEF";

// Both the standard and the URL-safe alphabet are read, also mixed.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// '=' or the end of the text ends the data; leftover bits are dropped.
bool decodeBase64(const char* encoded, size_t length, std::string& bytes) {
    bytes.clear();
    // Between digits at most 6 bits wait here, so one digit completes at most one byte. For "QQ=="
    // the digits 16 and 16 make 1040 in 12 bits: the upper 8 give 65, the byte 'A', and 4 zero
    // bits are left over.
    uint32_t pending = 0;
    int pendingBits = 0;
    for (size_t i = 0; i < length && encoded[i] != '='; ++i) {
        const int digit = base64Digit(encoded[i]);
        if (digit < 0) return false;
        pending = (pending << 6) | static_cast<uint32_t>(digit);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes.push_back(static_cast<char>((pending >> pendingBits) & 0xFF));
        }
        pending &= (1u << pendingBits) - 1;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decodeHex(const std::string& encoded, std::string& bytes) {
    bytes.clear();
    // An odd length leaves a digit without its partner, so it is refused before the loop takes
    // digits in pairs. A wrong digit found later leaves the bytes decoded so far in `bytes`.
    if (encoded.size() % 2 != 0) return false;
    bytes.reserve(encoded.size() / 2);
    for (size_t i = 0; i < encoded.size(); i += 2) {
        const int high = hexDigit(encoded[i]);
        const int low = hexDigit(encoded[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// Each group of n bytes, 3 at most, gives n + 1 digits, and '=' fills it up to 4 characters. The
// single byte 0x41 makes the group 0x410000, whose digits 16 and 16 give "QQ==".
std::string encodeBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? base64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
    return out;
}

std::string encodeHex(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Through unsigned char, because a byte of 0x80 or more can be negative as a char, and its
        // shifted value would then index before the table.
        const unsigned char b = static_cast<unsigned char>(c);
        out.push_back(hexDigits[b >> 4]);
        out.push_back(hexDigits[b & 0x0F]);
    }
    return out;
}

std::string hdlPropertyName(int piece) {
    return piece == 0 ? std::string("HDL") : "HDL" + std::to_string(piece);
}

enum class FileRead { Read, CannotOpen, TooBig };

// Bytes exactly as stored: no line-end translation. A name that leads to
// an endless stream (a device) must not fill the memory: past
// kMaxScriptFileBytes the file is refused.
FileRead readWholeFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return FileRead::CannotOpen;
    text.clear();
    char buffer[4096];
    size_t n;
    bool tooBig = false;
    while (!tooBig && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
        // Tested after each block, so `text` passes the limit by at most one buffer before reading
        // stops. A file of exactly the limit is accepted.
        tooBig = text.size() > kMaxScriptFileBytes;
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked while the stream is still open.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooBig) {
        text.clear();
        return FileRead::TooBig;
    }
    return failed ? FileRead::CannotOpen : FileRead::Read;
}

// Any object of this library: its address tells which module holds the code.
const char moduleAnchor = 0;

#if !defined(_WIN32)
// The loader may have recorded the library by a name relative to the
// directory that was current when it was loaded, so the name is made
// absolute at load time, while that still holds.
std::string loadedLibraryPath() {
    Dl_info info{};
    if (dladdr(&moduleAnchor, &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}
// Set while the library's static objects are initialised; moduleDirectory only reads it later,
// whatever the current directory is by then.
const std::string libraryPath = loadedLibraryPath();
#endif

}  // namespace

// HDL wins over HDLFILE: the file is tried only when HDL is missing or empty. An HDL that does not
// decode is an error, not a reason to turn to the file.
bool readScriptSource(PartInstance& part, std::string& text, std::string& error) {
    const char* hdl = part.propertyText("HDL", 0);
    if (hdl != nullptr && *hdl != '\0') {
        std::string encoded = hdl;
        for (int piece = 1; piece <= lastHdlProperty; ++piece) {
            // The pieces are joined before decoding, so a cut may fall anywhere, even between the
            // two digits of a byte. A gap ends the script: with HDL, HDL1 and HDL3 set, HDL3 is
            // not read.
            const char* more = part.propertyText(hdlPropertyName(piece).c_str(), 0);
            if (more == nullptr || *more == '\0') break;
            encoded += more;
        }
        const size_t markerLength = sizeof base64Marker - 1;
        // The marker counts only at the start of the joined text, and no hex script can begin with
        // it, as ':' is not a hex digit. "B64:" with nothing after it is a valid empty script.
        const bool decoded = encoded.compare(0, markerLength, base64Marker) == 0
                                 ? decodeBase64(encoded.data() + markerLength, encoded.size() - markerLength, text)
                                 : decodeHex(encoded, text);
        if (!decoded) {
            error = "property HDL is not valid hex / B64: data";
            return false;
        }
        return true;
    }

    const char* file = part.propertyText("HDLFILE", 0);
    if (file == nullptr || *file == '\0') {
        error = "the part has no HDL or HDLFILE property";
        return false;
    }
    // As given (relative to the current directory), then beside the library.
    FileRead read = readWholeFile(file, text);
    // A read error also arrives here as CannotOpen and gets this second try; a file that is too
    // big is refused at once.
    if (read == FileRead::CannotOpen) read = readWholeFile(moduleDirectory() + file, text);
    if (read == FileRead::Read) return true;
    error = read == FileRead::TooBig ? std::string("HDLFILE ") + file + " is larger than " +
                                           std::to_string(kMaxScriptFileBytes >> 20) + " MiB"
                                     : std::string("cannot open HDLFILE ") + file;
    return false;
}

namespace {

// Only properties: enough for the script reader.
class PropertiesOnly final : public PartInstance {
public:
    // Keeps a reference, so the map must outlive this object, and the pointers propertyText
    // returns hold only while the map's strings stay unchanged.
    explicit PropertiesOnly(const std::map<std::string, std::string>& p) : properties_(p) {}
    const char* propertyText(const char* name, int) override {
        const auto found = properties_.find(name);
        return found == properties_.end() ? nullptr : found->second.c_str();
    }
    int analogNode(const char*, int) override { return 0; }
    DigitalPin* digitalPin(const char*, int) override { return nullptr; }
    void logMessage(const char*, ...) override {}
    void warningMessage(const char*, ...) override {}
    void errorMessage(const char*, ...) override {}

private:
    const std::map<std::string, std::string>& properties_;
};

}  // namespace

bool readScriptSource(const std::map<std::string, std::string>& properties, std::string& text, std::string& error) {
    PropertiesOnly part(properties);
    return readScriptSource(part, text, error);
}

std::string moduleDirectory() {
    std::string path;
#if defined(_WIN32)
    // The address of moduleAnchor selects this library rather than the program that loaded it. The
    // reference count is left as it is, so the handle needs no release.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            &moduleAnchor, &module))
        return {};
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};   // none, or cut short
    path.assign(buffer, n);
#else
    path = libraryPath;
#endif
    // The separator is kept so that a file name can be appended directly: "/opt/parts/model.so"
    // gives "/opt/parts/".
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return {};
    return path.substr(0, separator + 1);
}

bool encodeScriptProperties(const std::string& bytes, HdlEncoding encoding, size_t maxLength,
                            std::vector<PropertyLine>& properties, std::string& error) {
    properties.clear();
    const std::string value =
        encoding == HdlEncoding::Base64 ? base64Marker + encodeBase64(bytes) : encodeHex(bytes);
    if (value.empty()) {
        // An empty HDL property counts as absent.
        error = "an empty script has no hex form; use Base64";
        return false;
    }
    if (maxLength == 0) {
        error = "the property length must be at least 1";
        return false;
    }
    // Rounded up: 10 characters in pieces of 4 need (10 + 3) / 4 = 3 properties, holding 4, 4 and
    // 2. No piece is empty, which matters because the reader stops at an empty property.
    const size_t count = (value.size() + maxLength - 1) / maxLength;
    // HDL itself comes before HDL1 to HDL999, hence the added 1: up to 1000 properties fit.
    if (count > static_cast<size_t>(lastHdlProperty) + 1) {
        error = "the script needs " + std::to_string(count) + " properties of " + std::to_string(maxLength) +
                " characters, but only HDL to HDL" + std::to_string(lastHdlProperty) +
                " are read; allow longer properties";
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        properties.push_back({hdlPropertyName(static_cast<int>(i)), value.substr(i * maxLength, maxLength)});
    return true;
}

bool parsePropertyLines(const std::string& text, std::vector<PropertyLine>& properties, std::string& error) {
    properties.clear();
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so that the error gives the line's true position
        // in the text.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // The first '=' splits the line, so the value may hold more of them: "HDL=B64:QQ==" gives
        // the name HDL and the value "B64:QQ==", padding intact.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = "line " + std::to_string(lineNumber) + " is not NAME=VALUE";
            return false;
        }
        properties.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
    return true;
}

}  // namespace velmo
