/*
 * Turns one path into a sorted list of bench files, walking folders with an explicit stack instead
 * of recursion. Each folder taken off the stack is first checked by its identity on disk against
 * those already read, then its entries go to the stack, to the results, or nowhere. Results gather
 * in a local list, so the caller's list is untouched when the walk fails.
 */
#include "tools/bench_search.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "testbench/file/bench_parser.h"

namespace velmo::tool {

namespace {

namespace fs = std::filesystem;

// What tells one folder from another, whatever the path to it: its device
// and its number there (inode; file index on Windows).
using FolderIdentity = std::pair<uint64_t, uint64_t>;

bool identify(const fs::path& folder, FolderIdentity& identity) {
#if defined(_WIN32)
    // Access 0 asks for the attributes alone, and CreateFileW opens a directory only with
    // FILE_FLAG_BACKUP_SEMANTICS. Links are followed, so two links to one folder give the same
    // identity.
    const HANDLE h = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    // Widened to 64 bits before the shift: high 1 and low 2 give 4294967298.
    identity = {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    return known;
#else
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
#endif
}

}  // namespace

bool findBenches(const std::string& path, std::vector<std::string>& benches) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        if (!fs::exists(path, ec)) {
            std::cerr << "velmo test: no such file or folder: " << path << '\n';
            return false;
        }
        // A file named outright is taken whatever its extension; isBenchPath filters only what the
        // walk finds.
        benches.push_back(path);
        return true;
    }
    std::vector<std::string> found;
    std::set<FolderIdentity> seen;
    std::vector<fs::path> folders{path};   // still to read
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        FolderIdentity identity;
        // A folder that cannot be identified is still read, just without the duplicate check.
        if (identify(folder, identity) && !seen.insert(identity).second) continue;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // Kept apart from `ec`, so an entry that cannot be examined, such as a dangling link,
            // is skipped and does not end the walk.
            std::error_code entry;
            if (it->is_directory(entry)) folders.push_back(it->path());
            else if (it->is_regular_file(entry) && testbench::isBenchPath(it->path().string()))
                found.push_back(it->path().generic_string());
        }
        if (ec) {
            std::cerr << "velmo test: cannot read the folder " << folder.generic_string() << ": " << ec.message()
                      << '\n';
            return false;
        }
    }
    // Directory order is unspecified; sorting makes the result repeatable. Entries from earlier
    // calls keep their place in front.
    std::sort(found.begin(), found.end());
    benches.insert(benches.end(), found.begin(), found.end());
    return true;
}

}  // namespace velmo::tool
