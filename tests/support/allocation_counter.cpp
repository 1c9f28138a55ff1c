// One replacement of the global operator new serves both seams: counting
// allocations (AllocationCounter) and failing a chosen one (FailingAllocation).
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "failing_allocation.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
thread_local int t_countdown = 0;  // 0: no allocation is chosen to fail
thread_local bool t_failed = false;

} // namespace

void *operator new(std::size_t size)
{
    if (t_countdown > 0 && --t_countdown == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace vemo_test {

AllocationCounter::AllocationCounter()
{
    g_allocations.store(0);
    g_counting.store(true);
}

AllocationCounter::~AllocationCounter() { g_counting.store(false); }

uint64_t AllocationCounter::Count() const { return g_allocations.load(); }

FailingAllocation::FailingAllocation(int nth)
{
    t_countdown = nth;
    t_failed = false;
}

FailingAllocation::~FailingAllocation() { t_countdown = 0; }

bool FailingAllocation::Failed() const { return t_failed; }

} // namespace vemo_test
