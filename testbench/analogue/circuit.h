// The analogue circuit of a bench: named nodes, the elements of its cards
// (element.h), and the devices attached to it (parts, bridges). Nodes are
// numbered as the solver numbers its rows: 0 is ground ("0" or "gnd"),
// then 1, 2, … in the order the names first appear. Names of nodes and
// elements are compared without regard to case, as SPICE does.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "testbench/analogue/device.h"
#include "testbench/analogue/element.h"
#include "testbench/analogue/model_card.h"

namespace velmo::analogue {

class Circuit {
public:
    // The node of that name, added when new.
    int node(const std::string& name);
    // The node of that name, or -1.
    int findNode(const std::string& name) const;
    const std::string& nodeName(int node) const { return nodeNames_[node]; }
    int nodeCount() const { return static_cast<int>(nodeNames_.size()) - 1; }

    // False (and why) for a name used twice or a value the element cannot
    // have (a resistance of 0, a negative capacitance, …).
    bool add(std::unique_ptr<Element> element, std::string& error);
    // The element of that name, or null.
    const Element* findElement(const std::string& name) const;
    Element* findElement(const std::string& name);
    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }
    // Binds every element to what it names (its model, its controlling
    // source), once every card is in. False, with the element's name
    // prefixed, for one that names what is not there.
    bool bind(std::string& error);

    // False (and why) for a model name used twice.
    bool addModel(ModelCard model, std::string& error);
    const ModelCard* findModel(const std::string& name) const;

    // Not owned; it must outlive every solver run on this circuit.
    void addDevice(Device* device) { devices_.push_back(device); }
    const std::vector<Device*>& devices() const { return devices_; }

private:
    std::vector<std::string> nodeNames_{"0"};
    std::unordered_map<std::string, int> nodes_;      // lower-case name -> node
    std::vector<std::unique_ptr<Element>> elements_;
    std::unordered_map<std::string, size_t> elementIndex_;   // lower-case name
    std::unordered_map<std::string, ModelCard> models_;      // lower-case name
    std::vector<Device*> devices_;
};

// The name in lower case, the form names are compared in.
std::string foldName(const std::string& name);

}  // namespace velmo::analogue
