#include "scheduler/program_cache.h"

#include <atomic>
#include <unordered_map>

#include "frontend/compile.h"
#include "lowering/lowering.h"

namespace velmo {

namespace {

// The programs in use, by script text. An entry goes with its program.
// Parts are set up one at a time, but nothing promises that two models
// are never set up from two threads; a spin lock (the Windows build has no
// std::mutex) keeps the table whole then.
struct Cache {
    std::unordered_map<std::string, std::weak_ptr<const Program>> programs;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    ~Cache();
};

// Set once the table is gone (at exit, or when the library is unloaded),
// for a part that outlives it: its program is then simply freed.
bool cacheGone = false;

Cache::~Cache() { cacheGone = true; }

Cache& cache() {
    static Cache instance;
    return instance;
}

class CacheLock {
public:
    CacheLock() {
        while (cache().busy.test_and_set(std::memory_order_acquire)) {}
    }
    ~CacheLock() { cache().busy.clear(std::memory_order_release); }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
};

// Frees the program and forgets its entry, unless a later compile of the
// same text has taken the entry over already.
struct Forget {
    std::string text;
    void operator()(const Program* program) const {
        if (!cacheGone) {
            CacheLock lock;
            const auto entry = cache().programs.find(text);
            if (entry != cache().programs.end() && entry->second.expired()) cache().programs.erase(entry);
        }
        delete program;
    }
};

}  // namespace

std::shared_ptr<const Program> compiledProgram(const std::string& text) {
    {
        CacheLock lock;
        const auto entry = cache().programs.find(text);
        if (entry != cache().programs.end())
            if (std::shared_ptr<const Program> running = entry->second.lock()) return running;
    }
    auto compiled = std::make_unique<Program>();
    if (!compileScript(text, *compiled)) {
        auto failed = std::make_shared<Program>();
        failed->warnings = std::move(compiled->warnings);
        failed->errors = std::move(compiled->errors);
        return failed;
    }
    lowerStatements(*compiled);
    std::shared_ptr<const Program> program(compiled.release(), Forget{text});
    CacheLock lock;
    cache().programs[text] = program;
    return program;
}

}  // namespace velmo
