// The simulator calls the model through raw table slots, and it is built by
// the Microsoft C++ compiler, not by ours. Three things lay out or pass
// differently under the two ABIs and must stay out of the interface
// classes: virtual destructors (one slot there, two here), overloaded
// virtual functions (the Microsoft ABI groups overloads in its own order)
// and class-type return values (returned through a hidden pointer in a
// different place). The Windows check proves the present layout against a
// Microsoft-ABI host; these tests keep the hazards from creeping in.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include "model/simulator_interfaces.h"

namespace {

static_assert(!std::has_virtual_destructor_v<PartInstance>);
static_assert(!std::has_virtual_destructor_v<DigitalCircuit>);
static_assert(!std::has_virtual_destructor_v<AnalogCircuit>);
static_assert(!std::has_virtual_destructor_v<DigitalPin>);
static_assert(!std::has_virtual_destructor_v<ISPICEMODEL>);
static_assert(!std::has_virtual_destructor_v<IDSIMMODEL>);
static_assert(!std::has_virtual_destructor_v<IMIXEDMODEL>);

struct VirtualFunction {
    std::string owner;
    std::string result;
    std::string name;   // a destructor's with its '~'
};

// Every virtual function declared in the header, with its class.
std::vector<VirtualFunction> virtualFunctions(const std::string& text) {
    std::vector<VirtualFunction> found;
    std::istringstream lines(text);
    std::string line, owner;
    const std::regex classHead(R"(^class\s+(\w+)\b[^;]*\{)");
    const std::regex function(R"(^\s*virtual\s+(.*?)(~?\b\w+)\s*\()");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, classHead)) owner = m[1];
        if (std::regex_search(line, m, function)) found.push_back({owner, m[1], m[2]});
    }
    return found;
}

// What in the interface classes would lay out or pass differently under
// the Microsoft ABI, one line each.
std::vector<std::string> abiHazards(const std::vector<VirtualFunction>& functions) {
    const std::set<std::string> scalar = {"void", "int", "bool", "double", "int32_t", "int64_t"};
    std::map<std::string, std::set<std::string>> names;
    std::vector<std::string> hazards;
    for (const VirtualFunction& f : functions) {
        const std::string where = f.owner + "::" + f.name;
        if (f.name.front() == '~') hazards.push_back(where + ": virtual destructor");
        std::string result = std::regex_replace(f.result, std::regex(R"(\s+$)"), "");
        const bool pointer = !result.empty() && result.back() == '*';
        if (f.name.front() != '~' && !pointer && scalar.count(result) == 0)
            hazards.push_back(where + ": returns " + result);
        if (!names[f.owner].insert(f.name).second) hazards.push_back(where + ": overloaded");
    }
    return hazards;
}

TEST(InterfaceAbi, HasNoOverloadsDestructorsOrClassResults) {
    std::ifstream in(VELMO_SOURCE_DIR "/model/simulator_interfaces.h");
    ASSERT_TRUE(in) << "cannot read the header";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<VirtualFunction> functions = virtualFunctions(text.str());
    ASSERT_GE(functions.size(), 60u) << "the header no longer reads as expected";
    EXPECT_EQ(abiHazards(functions), std::vector<std::string>{});
}

// The reading of the header finds each hazard where it would be written.
TEST(InterfaceAbi, EachHazardIsFound) {
    const std::string header =
        "class DigitalPin {\n"
        "  public:\n"
        "    virtual ~DigitalPin() = 0;\n"
        "    virtual  void setState(int state) = 0;\n"
        "    virtual void setState(double time, int state) = 0;\n"
        "    virtual std::string name() = 0;\n"
        "    virtual const char *label() = 0;\n"
        "    virtual int64_t count() = 0;\n"
        "};\n";
    EXPECT_EQ(abiHazards(virtualFunctions(header)),
              (std::vector<std::string>{"DigitalPin::~DigitalPin: virtual destructor", "DigitalPin::setState: overloaded",
                                        "DigitalPin::name: returns std::string"}));
}

}  // namespace
