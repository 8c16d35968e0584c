/*
 * Turns the text of one card into an element of the circuit. addElementCard splits the card into
 * words, finds the kind by its first letter, resolves the two nodes and hands the remaining words
 * to that kind's reader. The read functions here parse those words for the readers and report a
 * failure as false with the reason in `error`. findModelOf serves a later stage, when elements
 * bind to the models they name.
 */
#include "testbench/analogue/element_card.h"

#include <cctype>
#include <vector>

#include "testbench/analogue/element_kinds.h"
#include "testbench/analogue/spice_value.h"

namespace velmo::analogue {

namespace {

// Parentheses and commas vanish here, so PULSE(0 5) and PULSE 0 5 give the same three words. Runs
// of separators yield no empty word, which lets later code read word[0] unchecked.
std::vector<std::string> cardWords(const std::string& card) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : card) {
        // The cast matters: isspace is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

char kindLetter(const std::string& text) {
    return text.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
}

// Only `word` is folded; `keyword` is compared as it stands, so it must be given in lower case.
bool isKeyword(const std::string& word, const char* keyword) { return foldName(word) == keyword; }

struct ShapeName {
    const char* name;
    Waveform::Shape shape;
};
constexpr ShapeName shapes[] = {{"pulse", Waveform::Shape::Pulse},
                                {"sin", Waveform::Shape::Sin},
                                {"exp", Waveform::Shape::Exp},
                                {"pwl", Waveform::Shape::Pwl}};

const ElementKind* kindOf(const std::string& card) {
    const char letter = kindLetter(card);
    for (const ElementKind* kind : elementKinds())
        if (kind->word.size() == 1 && kind->word[0] == letter) return kind;
    return nullptr;
}

// [[DC] value] [AC [magnitude [phase]]] [shape(values)], in any order.
bool readSourceWords(const std::vector<std::string>& words, size_t at, Source& source, std::string& error) {
    bool hasShape = false;
    auto number = [&](size_t k, double& value) { return parseSpiceValue(words[k], value, error); };
    // Probes with a throwaway error, so that a word which is not a number leaves no complaint
    // behind. Past the last word it is false, which ends the value runs below.
    auto isNumber = [&](size_t k) {
        double ignored;
        std::string unused;
        return k < words.size() && parseSpiceValue(words[k], ignored, unused);
    };
    // Each turn consumes at least one word or returns.
    while (at < words.size()) {
        const std::string& word = words[at];
        if (isKeyword(word, "dc")) {
            if (!isNumber(at + 1)) {
                error = "DC needs a value";
                return false;
            }
            number(at + 1, source.dc);
            source.hasDc = true;
            at += 2;
            continue;
        }
        if (isKeyword(word, "ac")) {
            // A bare AC means magnitude 1. Numbers right after it belong to AC first: in "AC 2 90
            // 5" the magnitude is 2, the phase 90, and 5 is left as the DC value.
            source.acMagnitude = 1;
            ++at;
            if (isNumber(at)) number(at++, source.acMagnitude);
            if (isNumber(at)) number(at++, source.acPhaseDegrees);
            continue;
        }
        const ShapeName* shape = nullptr;
        for (const ShapeName& s : shapes)
            if (isKeyword(word, s.name)) shape = &s;
        if (shape != nullptr) {
            if (hasShape) {
                error = "a source has one transient form";
                return false;
            }
            std::vector<double> values;
            ++at;
            // With the parentheses gone, the values end at the first word that is not a number:
            // "PULSE(0 5) AC 1" passes 0 and 5.
            while (isNumber(at)) {
                values.emplace_back();
                number(at++, values.back());
            }
            if (!Waveform::make(shape->shape, std::move(values), source.waveform, error)) return false;
            hasShape = true;
            continue;
        }
        if (isNumber(at) && !source.hasDc) {
            number(at++, source.dc);
            source.hasDc = true;
            continue;
        }
        // A word that starts like a number keeps the number's own complaint.
        const char c = word[0];
        const bool numeric = std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-';
        // Parsed again for its error text. Success means a second bare value, as in "5 6".
        if (!parseSpiceValue(word, source.dc, error)) {
            if (!numeric) error = "unexpected '" + word + "' in a source";
        } else {
            error = "a source has one DC value";
        }
        return false;
    }
    // Waits for the loop's end, since the DC value may follow other words; with none written the
    // source is constant 0.
    if (!hasShape) source.waveform = Waveform::constant(source.dc);
    return true;
}

}  // namespace

bool readOneValue(const CardStart& card, double& value, std::string& error) {
    if (card.rest.size() != 1) {
        error = card.rest.empty() ? card.name + " needs a value" : "unexpected '" + card.rest[1] + "' after the value of " + card.name;
        return false;
    }
    return parseSpiceValue(card.rest[0], value, error);
}

bool readSource(const CardStart& card, Source& source, std::string& error) {
    if (readSourceWords(card.rest, 0, source, error)) return true;
    error = card.name + ": " + error;
    return false;
}

bool readControlledByVoltage(const CardStart& card, int& plus, int& minus, double& gain, std::string& error) {
    if (card.rest.size() != 3) {
        error = card.name + " wants the two controlling nodes and the gain: " + card.name + " n+ n- nc+ nc- value";
        return false;
    }
    // Nodes are resolved at once, while a controlling source stays a name until bind.
    plus = card.circuit.node(card.rest[0]);
    minus = card.circuit.node(card.rest[1]);
    if (parseSpiceValue(card.rest[2], gain, error)) return true;
    error = card.name + ": " + error;
    return false;
}

bool readControlledByCurrent(const CardStart& card, std::string& source, double& gain, std::string& error) {
    if (card.rest.size() != 2) {
        error = card.name + " wants the controlling voltage source and the gain: " + card.name + " n+ n- Vname value";
        return false;
    }
    source = card.rest[0];
    if (parseSpiceValue(card.rest[1], gain, error)) return true;
    error = card.name + ": " + error;
    return false;
}

const ModelCard* findModelOf(const Circuit& circuit, const std::string& element, const std::string& model,
                             const char* type, std::string& error) {
    const ModelCard* card = circuit.findModel(model);
    if (card == nullptr) {
        error = element + ": no .model named " + model;
        return nullptr;
    }
    // `type` is matched in lower case and raised only for the message: "d" is reported as "a D
    // model".
    if (card->type != type) {
        std::string wanted = type;
        for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        error = element + ": model " + model + " is not a " + wanted + " model";
        return nullptr;
    }
    return card;
}

bool addElementCard(const std::string& card, Circuit& circuit, std::string& error) {
    const std::vector<std::string> words = cardWords(card);
    const ElementKind* kind = words.empty() ? nullptr : kindOf(words[0]);
    if (kind == nullptr) {
        error = "not an analogue element";
        return false;
    }
    const std::string& name = words[0];
    if (words.size() < 3) {
        error = name + " needs two nodes";
        return false;
    }
    const int a = circuit.node(words[1]);
    const int b = circuit.node(words[2]);
    const std::vector<std::string> rest(words.begin() + 3, words.end());
    // CardStart holds references to `name` and `rest`, locals of this function, so a reader must
    // copy what its element keeps. For "D1 in 0 DX 2", `rest` is DX and 2.
    std::unique_ptr<Element> element = kind->read(CardStart{name, a, b, rest, circuit}, error);
    // A null element means the reader has already set `error`; otherwise ownership passes to the
    // circuit.
    return element != nullptr && circuit.add(std::move(element), error);
}

}  // namespace velmo::analogue
