/*
 * Registers nodes, elements and model cards under lower-case keys and finds them again by name.
 * Elements stay in a vector in the order added, beside a map from key to position. An element is
 * checked alone when added, but bound only once the others are in, since it may name a later one.
 */
#include "testbench/analogue/circuit.h"

#include <cctype>

namespace velmo::analogue {

std::string foldName(const std::string& name) {
    std::string folded = name;
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

int Circuit::node(const std::string& name) {
    const std::string key = foldName(name);
    if (key == "0" || key == "gnd") return 0;
    // nodeNames_ starts with ground, so its size is the next free number: a first "In" becomes
    // node 1, and a later "IN" returns 1.
    const auto [found, added] = nodes_.try_emplace(key, static_cast<int>(nodeNames_.size()));
    if (added) nodeNames_.push_back(name);
    return found->second;
}

int Circuit::findNode(const std::string& name) const {
    const std::string key = foldName(name);
    if (key == "0" || key == "gnd") return 0;
    const auto found = nodes_.find(key);
    return found == nodes_.end() ? -1 : found->second;
}

// On failure the circuit is unchanged and the rejected element is destroyed with the parameter.
bool Circuit::add(std::unique_ptr<Element> element, std::string& error) {
    const std::string key = foldName(element->name);
    if (elementIndex_.count(key) != 0) {
        error = "element " + element->name + " is defined twice";
        return false;
    }
    if (!element->check(error)) return false;
    elementIndex_.emplace(key, elements_.size());
    elements_.push_back(std::move(element));
    return true;
}

bool Circuit::bind(std::string& error) {
    for (const auto& e : elements_)
        if (!e->bind(*this, error)) return false;
    return true;
}

bool Circuit::addModel(ModelCard model, std::string& error) {
    const std::string key = foldName(model.name);
    if (models_.count(key) != 0) {
        error = "model " + model.name + " is defined twice";
        return false;
    }
    models_.emplace(key, std::move(model));
    return true;
}

const ModelCard* Circuit::findModel(const std::string& name) const {
    const auto found = models_.find(foldName(name));
    return found == models_.end() ? nullptr : &found->second;
}

const Element* Circuit::findElement(const std::string& name) const {
    const auto found = elementIndex_.find(foldName(name));
    return found == elementIndex_.end() ? nullptr : elements_[found->second].get();
}

}  // namespace velmo::analogue

namespace velmo::analogue {

// The pointer survives later additions: the vector may move its unique_ptrs, not the elements they
// own.
Element* Circuit::findElement(const std::string& name) {
    const auto found = elementIndex_.find(foldName(name));
    return found == elementIndex_.end() ? nullptr : elements_[found->second].get();
}

}  // namespace velmo::analogue
