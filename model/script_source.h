// Where a part keeps its script: encoded in the properties HDL, HDL1, ...
// (hexadecimal, or Base64 behind "B64:"), or in the file named by HDLFILE.
// The encoders here are the exact inverse of what the model reads, and are
// what `velmo encode` prints.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "model/simulator_interfaces.h"

namespace velmo {

// The script bytes the part carries, unchanged (line ends as stored). On
// false, `error` holds the reason and `text` is not to be used.
bool readScriptSource(PartInstance& part, std::string& text, std::string& error);
// The same, for a part that has only these properties (names as the
// model asks for them: HDL, HDL1, ..., HDLFILE).
bool readScriptSource(const std::map<std::string, std::string>& properties, std::string& text, std::string& error);

// Directory of the library's own file, with its trailing separator; empty
// when it cannot be determined.
std::string moduleDirectory();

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
