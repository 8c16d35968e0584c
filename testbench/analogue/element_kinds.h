// The kinds of element card, one file each, by their letter, and the
// kinds of .model card the elements refer to. A card's reader gets the
// card's words after the two nodes; it makes the element or says what is
// wrong with the card (the name already prefixed where the message needs
// it). Names a card refers to (its model, a controlling source) are found
// once every card is read (Element::bind).
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testbench/analogue/element.h"
#include "testbench/analogue/model_card.h"

namespace velmo::analogue {

class Circuit;

struct CardStart {
    const std::string& name;              // "R1"
    int a, b;                             // its nodes
    const std::vector<std::string>& rest; // the words after them
    Circuit& circuit;                     // for the nodes of a controlling voltage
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
std::unique_ptr<Element> readVoltageControlledVoltage(const CardStart& card, std::string& error);
std::unique_ptr<Element> readVoltageControlledCurrent(const CardStart& card, std::string& error);
std::unique_ptr<Element> readCurrentControlledCurrent(const CardStart& card, std::string& error);
std::unique_ptr<Element> readCurrentControlledVoltage(const CardStart& card, std::string& error);
std::unique_ptr<Element> readSwitch(const CardStart& card, std::string& error);
std::unique_ptr<Element> readDiode(const CardStart& card, std::string& error);

inline constexpr ElementKind kElementKinds[] = {
    {'R', readResistor},
    {'C', readCapacitor},
    {'L', readInductor},
    {'V', readVoltageSource},
    {'I', readCurrentSource},
    {'E', readVoltageControlledVoltage},
    {'G', readVoltageControlledCurrent},
    {'F', readCurrentControlledCurrent},
    {'H', readCurrentControlledVoltage},
    {'S', readSwitch},
    {'D', readDiode},
};

// The parameters a kind of model takes, with their defaults: a model card
// names only these, and an element reads the card's value or the default.
struct ModelParameter {
    const char* name;   // lower case
    double value;
};
struct ModelKind {
    const char* type;   // lower case, as after the model's name: "d", "sw"
    const ModelParameter* parameters;
    size_t count;
    // False, and why, for values the kind cannot have (a negative IS).
    bool (*check)(const ModelCard& card, std::string& error);
};

extern const ModelParameter kDiodeParameters[9];
extern const ModelParameter kSwitchParameters[4];
bool checkDiodeModel(const ModelCard& card, std::string& error);
bool checkSwitchModel(const ModelCard& card, std::string& error);

inline constexpr ModelKind kModelKinds[] = {
    {"d", kDiodeParameters, std::size(kDiodeParameters), checkDiodeModel},
    {"sw", kSwitchParameters, std::size(kSwitchParameters), checkSwitchModel},
};

// R, C and L: exactly one value after the nodes.
bool readOneValue(const CardStart& card, double& value, std::string& error);
// V and I: [[DC] value] [AC [magnitude [phase]]] [shape(values)], in any order.
bool readSource(const CardStart& card, Source& source, std::string& error);
// E, G: the two controlling nodes and the gain, exactly.
bool readControlledByVoltage(const CardStart& card, int& plus, int& minus, double& gain, std::string& error);
// F, H: the controlling voltage source and the gain, exactly.
bool readControlledByCurrent(const CardStart& card, std::string& source, double& gain, std::string& error);
// The model a D or S card names, of the type it needs, bound by `bind`.
const ModelCard* findModelOf(const Circuit& circuit, const std::string& element, const std::string& model,
                             const char* type, std::string& error);

}  // namespace velmo::analogue
