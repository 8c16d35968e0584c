// Where the model finds a part's script: the properties of its instance
// (see script_properties.h for how they carry it), or a file beside the
// library.
#pragma once

#include <string>

#include "model/script_properties.h"
#include "model/simulator_interfaces.h"

namespace velmo {

// The script bytes the part carries, unchanged (line ends as stored). On
// false, `error` holds the reason and `text` is not to be used.
bool readScriptSource(PartInstance& part, std::string& text, std::string& error);

// Directory of the library's own file, with its trailing separator; empty
// when it cannot be determined.
std::string moduleDirectory();

}  // namespace velmo
