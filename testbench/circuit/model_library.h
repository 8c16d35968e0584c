// The model library, loaded by path exactly as the simulator loads it:
// dlopen of libroduvu.so on Linux, LoadLibrary of RODUVU.DLL on Windows,
// and nothing but its two exported entry points.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "model/simulator_interfaces.h"

namespace velmo::testbench {

class ModelLibrary {
public:
    ModelLibrary() = default;
    ~ModelLibrary();   // unloads the library
    ModelLibrary(const ModelLibrary&) = delete;
    ModelLibrary& operator=(const ModelLibrary&) = delete;

    // Loads the library at `path` and finds createmixedmodel and
    // deletemixedmodel; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);

    // Unloads the library before the end of its owner, so that what it
    // writes as it is unloaded (coverage counts) is there to read; every
    // part must be gone.
    void close();

    IMIXEDMODEL* create(const char* device) const { return create_(device, nullptr); }
    void destroy(IMIXEDMODEL* model) const;
    const std::string& path() const { return path_; }

    // The library file's name on this system (libroduvu.so, RODUVU.DLL).
    static const char* fileName();
    // Where the velmo tool looks for the library, in order: beside the
    // tool, in the build tree's model folder, in the installed library
    // folder. Returns the first that exists, or empty with every place
    // tried in `tried`.
    static std::string locate(const std::string& toolPath, std::vector<std::string>& tried);
    // The running program's own file, or empty when the system will not say.
    static std::string runningProgram();

    // The bench's answers to the library's calls (a part's messages, its
    // pins, its callbacks) must not let an exception unwind into the
    // library: the DLL on Windows has an unwinder of its own, and the
    // program would abort. Each such answer runs through shield(), which
    // keeps what it threw and gives the library `fallback`; once the
    // library's slot has returned, the bench calls rethrowKept(), and the
    // failure (running out of memory) ends the run as any other would.
    template <class Result, class Body>
    static Result shield(Result fallback, Body&& body) noexcept {
        try {
            return body();
        } catch (...) {
            keep(std::current_exception());
            return fallback;
        }
    }
    template <class Body>
    static void shield(Body&& body) noexcept {
        try {
            body();
        } catch (...) {
            keep(std::current_exception());
        }
    }
    // Inline, as the bench calls it after every slot call: mostly nothing
    // was kept.
    static void rethrowKept() {
        if (failureKept_) [[unlikely]] rethrowKeptFailure();
    }

private:
    static void keep(std::exception_ptr failure) noexcept;
    [[noreturn]] static void rethrowKeptFailure();
    // Whether a failure is kept, beside it (model_library.cpp): one per
    // thread, as velmo test runs a bench on each.
    static constinit inline thread_local bool failureKept_ = false;

    using Create = IMIXEDMODEL*(VELMO_CDECL*)(const char*, void*);
    using Destroy = void(VELMO_CDECL*)(IMIXEDMODEL*);
    void* handle_ = nullptr;
    Create create_ = nullptr;
    Destroy destroy_ = nullptr;
    std::string path_;
};

}  // namespace velmo::testbench
