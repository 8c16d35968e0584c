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
    std::string name;
};

// Every virtual function declared in the header, with its class.
std::vector<VirtualFunction> virtualFunctions(const std::string& text) {
    std::vector<VirtualFunction> found;
    std::istringstream lines(text);
    std::string line, owner;
    const std::regex classHead(R"(^class\s+(\w+)\b[^;]*\{)");
    const std::regex function(R"(^\s*virtual\s+(.+?)\b(\w+)\s*\()");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, classHead)) owner = m[1];
        if (std::regex_search(line, m, function)) found.push_back({owner, m[1], m[2]});
    }
    return found;
}

TEST(InterfaceAbi, HasNoOverloadsDestructorsOrClassResults) {
    std::ifstream in(VELMO_SOURCE_DIR "/model/simulator_interfaces.h");
    ASSERT_TRUE(in) << "cannot read the header";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<VirtualFunction> functions = virtualFunctions(text.str());
    ASSERT_GE(functions.size(), 60u) << "the header no longer reads as expected";

    const std::set<std::string> scalar = {"void", "int", "bool", "double", "int32_t", "int64_t"};
    std::map<std::string, std::set<std::string>> names;
    for (const VirtualFunction& f : functions) {
        SCOPED_TRACE(f.owner + "::" + f.name);
        EXPECT_EQ(f.name.find('~'), std::string::npos);
        std::string result = std::regex_replace(f.result, std::regex(R"(\s+$)"), "");
        const bool pointer = !result.empty() && result.back() == '*';
        EXPECT_TRUE(pointer || scalar.count(result) != 0) << "returns " << result;
        EXPECT_TRUE(names[f.owner].insert(f.name).second) << "overloaded";
    }
}

}  // namespace
