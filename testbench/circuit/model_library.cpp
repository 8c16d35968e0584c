/*
 * Opens the model library through the system's loader and keeps its handle with the two entry
 * points found in it. open() has to succeed before create() or destroy(), which call through those
 * pointers unchecked, and close() clears them again. An exception caught by shield() goes through
 * keep() into a slot of the current thread, where it waits until rethrowKept() throws it or
 * destroy() drops it. That slot is static, so all ModelLibrary objects on one thread share it.
 */
#include "testbench/circuit/model_library.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#ifndef VELMO_LIBRARY_FROM_TOOL
#define VELMO_LIBRARY_FROM_TOOL "../lib"
#endif

namespace velmo::testbench {

namespace {

// Opens the file rather than asking about it, so one that exists but cannot be read counts as
// absent.
bool fileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// The first failure kept since the bench last called the library; one per
// thread, as velmo test runs a bench on each.
thread_local std::exception_ptr kept;

// Keeps the trailing separator, so a file name can be appended directly: "build/tools/velmo" gives
// "build/tools/". A bare name gives an empty string, which makes the paths built on it relative to
// the working directory.
std::string directoryOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace

void ModelLibrary::keep(std::exception_ptr failure) noexcept {
    if (!kept) kept = std::move(failure);
    failureKept_ = true;
}

void ModelLibrary::rethrowKeptFailure() {
    // Slot and flag are both cleared before the throw, or the next rethrowKept() would find the
    // flag set with nothing behind it, and rethrowing a null exception_ptr is undefined.
    std::exception_ptr failure = std::move(kept);
    kept = nullptr;
    failureKept_ = false;
    std::rethrow_exception(failure);
}

void ModelLibrary::destroy(IMIXEDMODEL* model) const {
    destroy_(model);
    kept = nullptr;   // what failed as the part was taken down stops nothing
    failureKept_ = false;
}

ModelLibrary::~ModelLibrary() { close(); }

void ModelLibrary::close() {
    // Makes a second call do nothing, so the destructor can follow an explicit close().
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
    create_ = nullptr;
    destroy_ = nullptr;
}

bool ModelLibrary::open(const std::string& path, std::string& error) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    handle_ = module;
    create_ = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module, "createmixedmodel")));
    destroy_ = reinterpret_cast<Destroy>(reinterpret_cast<void*>(GetProcAddress(module, "deletemixedmodel")));
#else
    // RTLD_NOW resolves the library's functions here, so a missing one is reported by open()
    // instead of ending a run midway.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + path + (why != nullptr ? std::string(": ") + why : std::string());
        return false;
    }
    // Stored before the entry points are checked: if one is missing, open() fails but close() or
    // the destructor still unloads the library.
    handle_ = module;
    create_ = reinterpret_cast<Create>(dlsym(module, "createmixedmodel"));
    destroy_ = reinterpret_cast<Destroy>(dlsym(module, "deletemixedmodel"));
#endif
    if (create_ == nullptr || destroy_ == nullptr) {
        error = path + " does not export createmixedmodel and deletemixedmodel";
        return false;
    }
    path_ = path;
    return true;
}

const char* ModelLibrary::fileName() {
#if defined(_WIN32)
    return "RODUVU.DLL";
#else
    return "libroduvu.so";
#endif
}

std::string ModelLibrary::locate(const std::string& toolPath, std::vector<std::string>& tried) {
    const std::string dir = directoryOf(toolPath);
    const std::string name = fileName();
    // Beside the tool (the Windows layout, and a copy next to velmo), the
    // build tree (tools/velmo and model/...), the installed layout.
    tried = {dir + name, dir + "../model/" + name, dir + VELMO_LIBRARY_FROM_TOOL + "/" + name};
    for (const std::string& p : tried)
        if (fileExists(p)) return p;
    return {};
}

std::string ModelLibrary::runningProgram() {
#if defined(_WIN32)
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit comes back cut, with the buffer size as its length, so that length
    // counts as unknown.
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(path, n);
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminating zero, so the string is built from the returned length.
    return n <= 0 ? std::string() : std::string(path, static_cast<size_t>(n));
#endif
}

}  // namespace velmo::testbench
