/*
 * Turns the text of a .model card into a ModelCard and answers questions about its parameters. The
 * card is split into words, its type is looked up in the table of model kinds, and that kind then
 * decides which parameter names are accepted. Parameters are taken three words at a time, and the
 * kind's own check runs last, over the complete set. Defaults are not copied into the card:
 * value() looks them up in the same table when asked.
 */
#include "testbench/analogue/model_card.h"

#include <cctype>
#include <cstring>

#include "testbench/analogue/circuit.h"
#include "testbench/analogue/element_kinds.h"
#include "testbench/analogue/spice_value.h"

namespace velmo::analogue {

namespace {

// Blanks, parentheses and commas separate; '=' is a word of its own.
std::vector<std::string> modelWords(const std::string& card) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        // The moved-from string has no specified content, so it is cleared before the next word is
        // gathered.
        word.clear();
    };
    for (const char c : card) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',') {
            flush();
        } else if (c == '=') {
            flush();
            words.emplace_back("=");
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

const ModelKind* kindOf(const std::string& type) {
    for (const ModelKind& kind : kModelKinds)
        if (type == kind.type) return &kind;
    return nullptr;
}

const ModelParameter* parameterOf(const ModelKind& kind, const std::string& name) {
    for (size_t k = 0; k < kind.count; ++k)
        if (name == kind.parameters[k].name) return &kind.parameters[k];
    return nullptr;
}

std::string parameterList(const ModelKind& kind) {
    std::string list;
    for (size_t k = 0; k < kind.count; ++k) {
        std::string name = kind.parameters[k].name;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        list += (k ? " " : "") + name;
    }
    return list;
}

}  // namespace

// Names are compared exactly with the stored lower-case ones. A type or parameter missing from the
// table gives 0.0, with no error.
double ModelCard::value(const char* parameter) const {
    for (const auto& [name, v] : parameters)
        if (name == parameter) return v;
    const ModelKind* kind = kindOf(type);
    const ModelParameter* p = kind == nullptr ? nullptr : parameterOf(*kind, parameter);
    return p == nullptr ? 0.0 : p->value;
}

bool ModelCard::has(const char* parameter) const {
    for (const auto& entry : parameters)
        if (entry.first == parameter) return true;
    return false;
}

// The name, type and earlier parameters may already be filled in when this returns false, so the
// model is usable only after true.
bool readModelCard(const std::string& card, ModelCard& model, std::string& error) {
    const std::vector<std::string> words = modelWords(card);
    if (words.size() < 3) {
        error = ".model wants a name and a type, e.g. .model DFAST D(IS=1e-14 N=1)";
        return false;
    }
    model.name = words[1];
    model.type = foldName(words[2]);
    const ModelKind* kind = kindOf(model.type);
    if (kind == nullptr) {
        error = "the bench has no model type '" + words[2] + "' (D, SW)";
        return false;
    }
    model.parameters.clear();
    // IS=1e-14 N=1 becomes words 3 to 8, so `at` is 3, then 6.
    for (size_t at = 3; at < words.size(); at += 3) {
        const std::string name = foldName(words[at]);
        if (parameterOf(*kind, name) == nullptr) {
            error = "a " + words[2] + " model has no parameter '" + words[at] + "' (" + parameterList(*kind) + ")";
            return false;
        }
        // The length is tested first, so a card ending in a bare name is refused without reading
        // past the last word.
        if (at + 2 >= words.size() || words[at + 1] != "=") {
            error = words[at] + " wants = and a value";
            return false;
        }
        double v = 0;
        if (!parseSpiceValue(words[at + 2], v, error)) {
            error = words[at] + ": " + error;
            return false;
        }
        // Compared after folding, so IS and is count as the same parameter.
        if (model.has(name.c_str())) {
            error = words[at] + " is given twice";
            return false;
        }
        model.parameters.emplace_back(name, v);
    }
    return kind->check(model, error);
}

}  // namespace velmo::analogue
