// How a part carries its script: encoded in the properties HDL, HDL1, ...
// (hexadecimal, or Base64 behind "B64:"), or in the file named by HDLFILE.
// This is the library's protocol with whoever makes the part, as the slots
// in simulator_interfaces.h are with the simulator: the encoders here are
// the exact inverse of what the model reads, are what `velmo encode`
// prints, and are how the test bench hands a script file to its part.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace velmo {

// The script bytes a part with only these properties carries (names as
// the model asks for them: HDL, HDL1, ..., HDLFILE), unchanged (line ends
// as stored). On false, `error` holds the reason and `text` is not to be
// used.
bool readScriptSource(const std::map<std::string, std::string>& properties, std::string& text, std::string& error);

// The properties HDL, HDL1, HDL2, ... are read until the first missing one,
// and never beyond this one.
constexpr int lastHdlProperty = 999;

// The largest HDLFILE read, in bytes (16 MiB).
constexpr size_t kMaxScriptFileBytes = size_t{16} << 20;

enum class HdlEncoding { Base64, Hex };

struct PropertyLine {
    std::string name;
    std::string value;
};

// Encodes `bytes` as the values of HDL, HDL1, ... of at most `maxLength`
// characters each. False with `error` set when the script needs more
// properties than the model reads, or cannot be stored at all.
bool encodeScriptProperties(const std::string& bytes, HdlEncoding encoding, size_t maxLength,
                            std::vector<PropertyLine>& properties, std::string& error);

// Reads NAME=VALUE lines (LF or CR LF; blank lines skipped). False with
// `error` naming the first line that has no '='.
bool parsePropertyLines(const std::string& text, std::vector<PropertyLine>& properties, std::string& error);

}  // namespace velmo
