// The kinds of element card, one file each, by their letter, and the
// kinds of .model card the elements refer to. A card's reader gets the
// card's words after the two nodes; it makes the element or says what is
// wrong with the card (the name already prefixed where the message needs
// it). Names a card refers to (its model, a controlling source) are found
// once every card is read (Element::bind).
#pragma once

#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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

// A kind of element, defined in its own file beside its device: its
// letter, its reader and its lines of reference, which docs/bench.md and
// an editor's hover show for it. The bench makes its line kinds for
// element letters from these rows (testbench/lines/element_lines.cpp).
struct ElementKind {
    std::string_view word;      // its letter, lower case: "r"
    ElementReader read;
    std::string_view written;   // how a card is written
    std::string_view text;      // what it does, one sentence
    // The words after the name that name nodes, a letter each: D for a
    // node the element drives, R for one it only reads (as the bench's
    // LineKind::nets, for an editor).
    std::string_view nets;
};

// Every kind of element, in the order the docs list them. Adding one:
// its file NAME.cpp (listed in this folder's CMakeLists.txt) defines
// `const ElementKind nameKind = {...}`, and KIND(nameKind) goes here;
// then regenerate docs/bench.md's tables (velmo_reference_tables) and
// test it.
#define VELMO_ELEMENT_KINDS(KIND)                                                                  \
    KIND(resistorKind) KIND(capacitorKind) KIND(inductorKind) KIND(voltageSourceKind)              \
    KIND(currentSourceKind) KIND(voltageControlledVoltageKind) KIND(voltageControlledCurrentKind)  \
    KIND(currentControlledCurrentKind) KIND(currentControlledVoltageKind) KIND(switchKind) KIND(diodeKind)

#define VELMO_DECLARE_ELEMENT_KIND(kind) extern const ElementKind kind;
VELMO_ELEMENT_KINDS(VELMO_DECLARE_ELEMENT_KIND)
#undef VELMO_DECLARE_ELEMENT_KIND

std::span<const ElementKind* const> elementKinds();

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

// The readers of R, C, L (one value) and of V, I (a source): `E` is built
// from the name, the two nodes and what was read.
template <class E>
std::unique_ptr<Element> readValued(const CardStart& card, std::string& error) {
    double value = 0;
    if (!readOneValue(card, value, error)) return nullptr;
    return std::make_unique<E>(card.name, card.a, card.b, value);
}
template <class E>
std::unique_ptr<Element> readSourced(const CardStart& card, std::string& error) {
    Source source;
    if (!readSource(card, source, error)) return nullptr;
    return std::make_unique<E>(card.name, card.a, card.b, std::move(source));
}
// The model a D or S card names, of the type it needs, bound by `bind`.
const ModelCard* findModelOf(const Circuit& circuit, const std::string& element, const std::string& model,
                             const char* type, std::string& error);

}  // namespace velmo::analogue
