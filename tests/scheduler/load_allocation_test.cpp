// The solver loads a part many times per accepted timepoint; once the
// first timepoint is done, a load (restore, evaluate) and an accept must
// not touch the heap. This binary counts operator new while asked to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// Every plain form of new and delete is replaced, so that allocation and
// release always pair up (the sanitizers check that).
namespace {
void* allocate(std::size_t size) noexcept {
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace velmo::testing {
namespace {

TEST(LoadAllocation, SteadyLoadsAndAcceptsDoNotAllocate) {
    const char* scripts[] = {
        "NODE IN, V(OUT)\nINT BUF[100], N\nFLOAT X\n"
        "X = V(IN) * 2\nN = N + 1\nBUF[N MOD 100] = N\nOUT = X AFTER 1u\n",
        "NODE IN, V(OUT)\nON BOOT\n CALLBACK 1 AFTER 1u EVERY 1u\nENDON\n"
        "ON EVENT 1\n OUT = V(IN)\nENDON\n",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Engine engine;
        TestHost host;
        std::string error;
        ASSERT_TRUE(engine.compile(script, error)) << error;
        host.breaks.reserve(1000);
        double t = 0;
        const auto timepoint = [&] {
            host.now = t;
            const bool ok = engine.runAt(host, t, error, false) && engine.runAt(host, t, error, true);
            engine.commit(host);
            t += 1e-6;
            return ok;
        };
        ASSERT_TRUE(timepoint() && timepoint()) << error;
        allocations = 0;
        counting = true;
        bool ok = true;
        for (int i = 0; i < 100 && ok; ++i) ok = timepoint();
        counting = false;
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(allocations, 0);
    }
}

// A digital part that drives a pin with a delay at every input change:
// once the drives waiting at once have been seen, queueing a delayed drive
// and carrying it out when its callback comes allocate nothing.
TEST(LoadAllocation, DelayedDrivesDoNotAllocate) {
    Engine engine;
    TestHost host;
    std::string error;
    ASSERT_TRUE(engine.compile("PIN I, Q\nON EVENT EI_INPUT\n Q = I AFTER 1n\nENDON\n", error)) << error;
    host.setPin(0, 0);
    host.setPin(1, 0);
    ASSERT_TRUE(engine.boot(host, error)) << error;
    host.drives.reserve(1000);
    host.callbacks.reserve(1000);
    const auto toggle = [&](int k) {
        host.now += 1e-6;
        host.setPin(0, k % 2);
        const bool ok = engine.onInputChange(host, error) && engine.onCallback(host, host.callbacks.back().id, error);
        host.settlePins();
        return ok;
    };
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(toggle(k)) << error;
    allocations = 0;
    counting = true;
    bool ok = true;
    for (int k = 0; k < 100 && ok; ++k) ok = toggle(k);
    counting = false;
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace velmo::testing
