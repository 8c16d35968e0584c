// Files a test writes for a peer tool (an ngspice deck, its raw file and
// log) named for this process: two runs of the suite on one machine share
// the temporary folder, and must not read each other's; and gone once the
// test has passed, so that runs do not pile them up there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmo::testing {

inline std::string ownTempPath(const std::string& name) {
    return ::testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
}

// Removes the files when the test that made them passed; a failing test
// keeps them, as its message points to them.
class RemovedOnSuccess {
public:
    RemovedOnSuccess(std::initializer_list<std::string> paths) : paths_(paths) {}
    RemovedOnSuccess(const RemovedOnSuccess&) = delete;
    RemovedOnSuccess& operator=(const RemovedOnSuccess&) = delete;
    ~RemovedOnSuccess() {
        if (::testing::Test::HasFailure()) return;
        std::error_code ignored;
        for (const std::string& path : paths_) std::filesystem::remove(path, ignored);
    }

private:
    std::vector<std::string> paths_;
};

}  // namespace velmo::testing
