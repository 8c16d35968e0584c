// A bench as a part author writes it: a script and a bench file in a
// scratch folder, run on the test bench against the built model library,
// and the exact lines the run prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/circuit/model_library.h"

namespace velmo::testing {

class BenchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library_ = new testbench::ModelLibrary;
        std::string error;
        ASSERT_TRUE(library_->open(VELMO_MODEL_LIBRARY, error)) << error;
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "velmo-bench-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct Run {
        std::string out;      // every line the run printed, with the bench's path shortened to b.cir
        int exitCode = -1;
    };

    // Writes `script` as s.velmo and `bench` as b.cir beside it and runs it.
    Run run(const std::string& script, const std::string& bench, testbench::BenchOptions options = {}) {
        if (!script.empty()) write("s.velmo", script);
        write("b.cir", bench);
        testbench::BenchFile file;
        Diagnostic unread;
        if (!testbench::readBench(path("b.cir"), file, unread)) return {shorten(compilerLine(unread) + "\n"), 2};
        std::ostringstream out;
        const testbench::BenchOutcome outcome = testbench::runBench(file, *library_, options, out);
        return {shorten(out.str()), outcome.exitCode()};
    }

    // Paths in messages as the user wrote them: b.cir and s.velmo.
    std::string shorten(std::string text) const {
        const std::string prefix = (dir_ / "").string();
        for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
        return text;
    }

    static testbench::ModelLibrary* library_;
    std::filesystem::path dir_;
};

inline testbench::ModelLibrary* BenchTest::library_ = nullptr;

}  // namespace velmo::testing
