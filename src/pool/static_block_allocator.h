// An allocator for an object made once per load of the library: it hands out
// one block of the library's own static storage and never frees it, so a
// control block that is never released leaves nothing on the heap when the
// library is unloaded.
#ifndef VEMO_ADM_STATIC_BLOCK_ALLOCATOR_H
#define VEMO_ADM_STATIC_BLOCK_ALLOCATOR_H

#include <cstddef>
#include <new>

namespace AdmAudioDelayMeasurement {

// Every allocate() of one type returns the same block: the caller allocates
// once, or again only after giving the block back (a failed construction).
template <typename T>
struct StaticBlockAllocator {
    using value_type = T;

    StaticBlockAllocator() = default;
    // Implicit, as the allocator requirements ask of the rebinding copy.
    template <typename U>
    // cppcheck-suppress noExplicitConstructor
    StaticBlockAllocator(const StaticBlockAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n != 1) {
            throw std::bad_alloc();
        }
        alignas(T) static unsigned char block[sizeof(T)];
        return reinterpret_cast<T *>(block);
    }
    void deallocate(T *, std::size_t) noexcept {}
};

template <typename T, typename U>
bool operator==(const StaticBlockAllocator<T> &, const StaticBlockAllocator<U> &) noexcept
{
    return true;
}
template <typename T, typename U>
bool operator!=(const StaticBlockAllocator<T> &, const StaticBlockAllocator<U> &) noexcept
{
    return false;
}

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_STATIC_BLOCK_ALLOCATOR_H
