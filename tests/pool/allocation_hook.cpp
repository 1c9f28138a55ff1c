/*
 * Routes both forms of operator new through one allocator, which reports the alignment to the
 * installed hook and then takes memory from malloc or aligned_alloc. Since free accepts memory
 * from either, every operator delete is the same call. The hook pointer is atomic, so it can be
 * set or cleared while other threads allocate.
 */
#include "allocation_hook.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<vemo_test::AllocationHook> g_hook{nullptr};

void *Allocate(std::size_t bytes, std::size_t alignment)
{
    if (const vemo_test::AllocationHook hook = g_hook.load()) {
        hook(alignment);
    }
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    // A zero-byte request still asks for memory, since malloc(0) may return null and would then
    // throw. With alignment 64, 100 bytes round up to 128.
    void *p = alignment <= alignof(std::max_align_t) ? std::malloc(bytes == 0 ? 1 : bytes)
                                                      : std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void *operator new(std::size_t bytes) { return Allocate(bytes, alignof(std::max_align_t)); }
void *operator new(std::size_t bytes, std::align_val_t alignment)
{
    return Allocate(bytes, static_cast<std::size_t>(alignment));
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace vemo_test {

void SetAllocationHook(AllocationHook hook) { g_hook.store(hook); }

} // namespace vemo_test
