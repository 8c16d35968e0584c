// Numeric evaluation must not touch the heap: an analogue script runs at
// every solver load. Counts every operator new of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/interpreter/script_run.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the matching
// release; GCC cannot see that under the sanitizers' inlining and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace velmo::testing {
namespace {

TEST(Allocation, NumericScriptsRunWithoutHeapAllocations) {
    ScriptRun run;
    ASSERT_TRUE(run.engine.compile(
        "PIN D[0..7], CLK\nINT I, A[16], K\nFLOAT X, Y\nBOOL B[4]\n"
        "X = 0\n"
        "FOR I = 0 TO 15\n A[I] = I * 3 % 7 + (I << 2) - ~I\n X = X + SQRT(A[I]) * SIN(I / 4) + MAX(I, 3)\nNEXT\n"
        "B = A[3] & 15 : Y = B + B[1..2]\n"
        "WHILE K < 20\n K = K + 1\n IF K % 2 = 0 AND CLK = 0 THEN\n  Y = Y + 1\n ELSE\n  Y = Y - D\n ENDIF\nWEND\n"
        "SWITCH K\nCASE 1: Y = 0\nCASE 20: Y = Y * 2\nENDSW\n"
        "Y = LIMIT(ROUND(Y), 0, 100) + BIT(K, 2) + ADC(X, 10, 8) + BCD(K) + RANDOM * 0 + TIME\n",
        run.error))
        << run.error;
    ASSERT_EQ(runFromTop(run, EventIds::Input), 0) << run.error;  // warm up
    const long before = allocations.load();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(runFromTop(run, EventIds::Input), 0) << run.error;
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace velmo::testing
