// The layers hold in the real sources: every include of every file, headers
// too, is one its folder may make (tests/layering/include_rules.cpp holds
// the table). The build's include paths refuse the usual upward include;
// this also catches a relative path and a header only higher layers
// compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/layering/include_rules.h"

namespace {

namespace fs = std::filesystem;
using velmo::layering::findViolations;
using velmo::layering::Violation;

// Each violation is a failure of its own, so one run lists them all. A layer folder that does not
// exist is skipped, so VELMO_SOURCE_DIR must be the top of the tree for anything to be checked.
TEST(Layering, EveryIncludeOfTheSourcesKeepsItsLayer) {
    for (const Violation& v : findViolations(VELMO_SOURCE_DIR)) ADD_FAILURE() << v.text();
}

// Each case is one file of a small tree: an include it makes, and whether
// the layers allow it.
TEST(Layering, IncludesAreResolvedAsTheCompilerFindsThem) {
    // A file may appear only once here, because the verdict is looked up by file name alone: a
    // second case for the same file would share its result.
    const struct {
        const char* file;
        const char* include;
        bool allowed;
    } cases[] = {
        {"program/value.cpp", "#include \"../scheduler/run_cycle.h\"", false},
        {"program/runtime.h", "#include \"interpreter/rounding.h\"", false},
        {"program/number.h", "#include <velmo/engine.h>", false},
        {"program/program.h", "#include \"velmo/host.h\"", true},
        {"frontend/lexer.cpp", "  #  include \"lexer.h\"", true},
        {"frontend/parser.cpp", "#include \"interpreter/rounding.h\"", false},
        {"buses/uart.cpp", "#include \"../interpreter/rounding.h\"", true},
        {"buses/i2c.cpp", "#include \"scheduler/run_cycle.h\"", false},
        {"scheduler/run_cycle.cpp", "#include \"velmo/engine.h\"", true},
        {"model/hdl_model.cpp", "#include \"testbench/circuit/kernel.h\"", false},
        {"model/host.cpp", "#include \"scheduler/run_cycle.h\"", false},
        {"testbench/analogue/solver.cpp", "#include \"../../program/value.h\"", false},
        {"testbench/analogue/circuit.cpp", "#include \"testbench/circuit/kernel.h\"", true},
        {"testbench/circuit/kernel.cpp", "#include \"model/simulator_interfaces.h\"", true},
        {"testbench/part.cpp", "#include \"model/hdl_model.h\"", false},
        {"testbench/script.cpp", "#include \"model/script_properties.h\"", true},
        {"testbench/source.cpp", "#include \"model/script_source.h\"", false},
        {"testbench/number.cpp", "#include \"program/value.h\"", false},
        {"model/analogue.cpp", "#include \"program/value.h\"", false},
        {"tools/run.cpp", "#include \"testbench/circuit/kernel.h\"", true},
        {"tools/check.cpp", "#include \"interpreter/rounding.h\"", false},
        {"interpreter/assign.cpp", "#include <vector>", true},
        {"interpreter/eval.cpp", "#include HEADER_OF(eval)", false},
        {"include/velmo/analogue.h", "#include \"../../tests/support/test_host.h\"", false},
    };
    const fs::path root = fs::path(::testing::TempDir()) / "layering_tree";
    fs::remove_all(root);
    // Every header of the tree that a case names exists on disk, so resolve finds it as a file and
    // does not fall back on judging the folder in its name. The headers hold no include, so they
    // add no violations.
    for (const char* header : {"scheduler/run_cycle.h", "interpreter/rounding.h", "include/velmo/engine.h",
                               "include/velmo/host.h", "frontend/lexer.h", "testbench/circuit/kernel.h",
                               "model/simulator_interfaces.h", "model/hdl_model.h", "model/script_properties.h",
                               "model/script_source.h", "program/value.h",
                               "tests/support/test_host.h"}) {
        fs::create_directories((root / header).parent_path());
        std::ofstream(root / header) << "#pragma once\n";
    }
    for (const auto& c : cases) {
        fs::create_directories((root / c.file).parent_path());
        std::ofstream(root / c.file, std::ios::app) << "// " << c.file << "\n" << c.include << "\n";
    }
    const std::vector<Violation> found = findViolations(root);
    for (const auto& c : cases) {
        // Both directions are checked: a forbidden include that goes unreported fails the case,
        // and so does an allowed one that is reported.
        const bool refused = std::any_of(found.begin(), found.end(), [&](const Violation& v) { return v.file == c.file; });
        EXPECT_EQ(refused, !c.allowed) << c.file << ": " << c.include;
    }
    // A reported line other than 2 means that the count in checkFile has slipped.
    for (const Violation& v : found) EXPECT_EQ(v.line, 2) << v.text();
}

}  // namespace
