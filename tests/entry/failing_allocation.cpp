/*
 * Replaces the global operator new so that the nth allocation a thread makes after constructing a
 * FailingAllocation throws std::bad_alloc, while other threads are unaffected.
 */
#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int t_countdown = 0;  // 0: no allocation is chosen
thread_local bool t_failed = false;

} // namespace

void *operator new(std::size_t size)
{
    // Reaching 0 also ends the countdown, so just one allocation fails: with nth 3, two succeed
    // first.
    if (t_countdown > 0 && --t_countdown == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace vemo_test {

FailingAllocation::FailingAllocation(int nth)
{
    t_countdown = nth;
    t_failed = false;
}

FailingAllocation::~FailingAllocation() { t_countdown = 0; }

bool FailingAllocation::Failed() const { return t_failed; }

} // namespace vemo_test
