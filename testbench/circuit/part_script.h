// A part's script as the bench needs to know it before the run: its text,
// the properties that carry it to the model, and what it asks of the part
// (pins, CONTROLs, properties, NODEs), learnt from the library's own compile
// through the public script analysis. The run itself compiles it again
// inside the loaded library.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "velmo/diagnostic.h"
#include "velmo/script_analysis.h"

namespace velmo::testbench {

struct PartScript {
    std::string file;                       // the file it came from, for messages; "" for properties
    std::map<std::string, std::string> properties;   // HDL... carrying the script, and the part's own
    std::vector<std::string> pins;          // script pins, CONTROL bus pins excluded
    std::vector<ScriptInterface::Control> controls;
    std::vector<std::string> propertiesRead;   // NPROP / IPROP / TPROP / MAP ON names
    std::vector<std::string> numberProperties;   // NPROP / IPROP / TPROP names, read as numbers at boot
    std::vector<std::string> nodes;
    // NODE SENSE(A, B): its two NODEs (B empty for ground); the element is A.
    std::vector<std::pair<std::string, std::string>> senses;
};

// Reads the script (a file, or the HDL / HDLFILE properties given), then
// compiles it. `properties` are the part's properties, upper-cased. On
// failure `error` says why: a script error in the script file keeps that
// file, its line and its notes; anything else has no file, for the bench to
// place on the part's line.
bool loadPartScript(const std::string& file, const std::map<std::string, std::string>& properties,
                    PartScript& script, Diagnostic& error);

// Properties the model itself reads, never reported as unused.
bool isModelProperty(const std::string& upperName);

}  // namespace velmo::testbench
