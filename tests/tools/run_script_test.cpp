// velmo run SCRIPT, invocation by invocation, against the outputs it has
// always printed (and the few cases.txt notes as changed when the script
// came to run as a bench of one part): run_scripts/cases.txt lists each
// invocation, run_scripts/golden/ holds its stdout, stderr and exit status
// byte for byte. The invocations run in a folder holding the fixtures and
// the examples' scripts, as a part author would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/velmo_tool.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(__FILE__).parent_path() / "run_scripts";

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Invocation {
    std::string name;
    std::vector<std::string> args;   // after "run"
};

// "NAME ARG ARG ...": words split at spaces only, so that an argument may
// hold a tab.
std::vector<Invocation> readCases() {
    std::vector<Invocation> cases;
    std::istringstream lines(contents(kCases / "cases.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        Invocation c;
        std::istringstream words(line);
        std::string word;
        while (std::getline(words, word, ' '))
            if (!word.empty()) (c.name.empty() ? c.name : c.args.emplace_back()) = word;
        cases.push_back(std::move(c));
    }
    return cases;
}

class RunScriptTool : public velmo::testing::VelmoTool {};

TEST_F(RunScriptTool, EveryInvocationPrintsWhatItAlwaysHas) {
    for (const fs::path& folder : {kCases, fs::path(VELMO_EXAMPLES)})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".velmo") write(entry.path().filename().string(), contents(entry.path()));
    const std::vector<Invocation> cases = readCases();
    ASSERT_FALSE(cases.empty());
    for (const Invocation& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "run");
        const velmo::testing::ToolResult r = velmo(args);
        const fs::path golden = kCases / "golden" / c.name;
        EXPECT_EQ(r.out, contents(golden.string() + ".out"));
        EXPECT_EQ(r.err, contents(golden.string() + ".err"));
        EXPECT_EQ(std::to_string(r.status) + "\n", contents(golden.string() + ".status"));
    }
}

}  // namespace
