// The built velmo tool as a part author runs it: files in a scratch
// directory, velmo started inside it, and its exact stdout, stderr and exit
// status. File names in the output are the short names the test gives.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmo::testing {

struct ToolResult {
    int status;   // exit status; -1 when velmo did not exit normally
    std::string out;
    std::string err;
};

class VelmoTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "velmo-tool-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs velmo with `args` and `input` on its standard input, without a
    // shell, so that no file name is ever taken as shell syntax. Standard
    // input is always a file, so a command that reads it never waits on the
    // terminal of whoever runs the tests.
    ToolResult velmo(std::vector<std::string> args, const std::string& input = "") {
        write("in.txt", input);
        const std::filesystem::path in = dir_ / "in.txt", out = dir_ / "out.txt", err = dir_ / "err.txt";
        std::vector<char*> argv{const_cast<char*>(VELMO_TOOL)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int i = open(in.c_str(), O_RDONLY);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
                chdir(dir_.c_str()) != 0)
                _exit(127);
            if (memoryLimit_ != 0) {
                const rlimit limit{memoryLimit_, memoryLimit_};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
            }
            if (cpuLimit_ != 0) {
                const rlimit limit{cpuLimit_, cpuLimit_};
                if (setrlimit(RLIMIT_CPU, &limit) != 0) _exit(127);
            }
            execv(VELMO_TOOL, argv.data());
            _exit(127);
        }
        int raw = 0;
        if (pid < 0 || waitpid(pid, &raw, 0) != pid) return {-1, "", ""};
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("out.txt"), read("err.txt")};
    }

    std::filesystem::path dir_;
    rlim_t memoryLimit_ = 0;   // address space velmo may use, bytes; 0 no limit
    rlim_t cpuLimit_ = 0;      // processor time velmo may use, seconds; 0 no limit
};

}  // namespace velmo::testing
