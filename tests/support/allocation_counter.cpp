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
std::atomic<uint64_t> g_alignedAllocations{0};
thread_local int t_countdown = 0;  // 0: no allocation is chosen to fail
thread_local bool t_failed = false;

// Counts the allocation, or fails it when it is the chosen one.
void Admit(bool aligned)
{
    if (t_countdown > 0 && --t_countdown == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (aligned) {
            g_alignedAllocations.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

} // namespace

void *operator new(std::size_t size)
{
    Admit(false);
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// The pool's index blocks and detectors are over-aligned: without these they
// would bypass the seam.
void *operator new(std::size_t size, std::align_val_t alignment)
{
    Admit(true);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    if (void *p = std::aligned_alloc(align, rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace vemo_test {

AllocationCounter::AllocationCounter()
{
    g_allocations.store(0);
    g_alignedAllocations.store(0);
    g_counting.store(true);
}

AllocationCounter::~AllocationCounter() { g_counting.store(false); }

uint64_t AllocationCounter::Count() const { return g_allocations.load(); }

uint64_t AllocationCounter::AlignedCount() const { return g_alignedAllocations.load(); }

FailingAllocation::FailingAllocation(int nth)
{
    t_countdown = nth;
    t_failed = false;
}

FailingAllocation::~FailingAllocation() { t_countdown = 0; }

bool FailingAllocation::Failed() const { return t_failed; }

} // namespace vemo_test
