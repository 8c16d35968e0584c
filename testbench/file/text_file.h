// Reads a bench file or a part's script whole. A file the bench cannot use
// as text is refused with the reason instead of being read for ever: a
// folder, or anything larger than kMaxTextFileBytes (a device such as
// /dev/zero never ends). The velmo tool reads every script and property
// file it is given the same way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace velmo::testbench {

constexpr size_t kMaxTextFileBytes = size_t{16} << 20;   // 16 MiB

// False with the reason in `error` ("Is a directory", "larger than 16 MiB").
bool readTextFile(const std::string& path, std::string& text, std::string& error);
// The same from a stream already open (standard input); it stays open.
bool readTextStream(std::FILE* f, std::string& text, std::string& error);

}  // namespace velmo::testbench
