// The kinds of element card, one file each, by their letter. A card's
// reader gets the card's words after the two nodes; it makes the element
// or says what is wrong with the card (the name already prefixed where
// the message needs it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testbench/analogue/element.h"

namespace velmo::analogue {

struct CardStart {
    const std::string& name;              // "R1"
    int a, b;                             // its nodes
    const std::vector<std::string>& rest; // the words after them
};

using ElementReader = std::unique_ptr<Element> (*)(const CardStart& card, std::string& error);

struct ElementKind {
    char letter;
    ElementReader read;
};

std::unique_ptr<Element> readResistor(const CardStart& card, std::string& error);
std::unique_ptr<Element> readCapacitor(const CardStart& card, std::string& error);
std::unique_ptr<Element> readInductor(const CardStart& card, std::string& error);
std::unique_ptr<Element> readVoltageSource(const CardStart& card, std::string& error);
std::unique_ptr<Element> readCurrentSource(const CardStart& card, std::string& error);

inline constexpr ElementKind kElementKinds[] = {
    {'R', readResistor}, {'C', readCapacitor}, {'L', readInductor}, {'V', readVoltageSource}, {'I', readCurrentSource},
};

// R, C and L: exactly one value after the nodes.
bool readOneValue(const CardStart& card, double& value, std::string& error);
// V and I: [[DC] value] [AC [magnitude [phase]]] [shape(values)], in any order.
bool readSource(const CardStart& card, Source& source, std::string& error);

}  // namespace velmo::analogue
