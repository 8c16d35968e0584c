// What a part line and the lines about its pins and CONTROLs (.opendrain,
// .opensource, .control) share while they are placed.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testbench/circuit/part_script.h"
#include "testbench/circuit/placement.h"

namespace velmo::testbench {

// Parts of one script and the same properties share what the script
// says: a bench of many such parts reads and compiles it once.
struct KnownScript {
    PartScript script;
    std::shared_ptr<const PartProperties> properties;   // the script's, for every part of it
    // Canonical names: NODEs, pins (CONTROL bus pins apart), CONTROL bus pins.
    std::set<std::string> nodes, pins, controlPins;
};
// What the part lines keep while they are placed, with the pins that
// .opendrain and .opensource name and the .control settings.
struct PartSettings {
    bool indexed = false;
    std::map<std::string, std::set<std::string>> partPin;   // canonical pins by lower-case part
    std::map<std::pair<std::string, std::string>, const PinModeLine*> pinMode;
    std::map<std::string, std::vector<const ControlLine*>> controlsOf;
    std::set<const ControlLine*> controlsSeen;
    std::map<std::string, KnownScript> script;   // by file and properties
};

// The settings, the pins and CONTROL settings indexed on first use.
PartSettings& partSettings(Placement& circuit);

// Refuses the line for naming no part of the bench, marking `word`.
bool noPart(Placement& circuit, int line, const std::string& part, WordSpan word);

}  // namespace velmo::testbench
