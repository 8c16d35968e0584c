// A .model card, as SPICE writes it:
//
//   .model NAME TYPE(PARAMETER=VALUE ...)
//
// with TYPE D (a junction diode) or SW (a voltage-controlled switch). The
// parentheses are optional, and blanks or commas separate the parameters.
// Each type's parameters, defaults and limits are its element's
// (element_kinds.h); a parameter the type does not have is refused.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmo::analogue {

struct ModelCard {
    std::string name;   // as written
    std::string type;   // lower case
    std::vector<std::pair<std::string, double>> parameters;   // lower-case names, as written

    // The parameter's value, or its type's default when the card does
    // not give it.
    double value(const char* parameter) const;
    bool has(const char* parameter) const;
};

// Reads one card (continuations joined). False, with the reason, for a
// card that is not right.
bool readModelCard(const std::string& card, ModelCard& model, std::string& error);

}  // namespace velmo::analogue
