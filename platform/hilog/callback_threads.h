// The threads running a capture callback at this moment. A table instead of
// a thread_local flag: the dynamic TLS block of a library that a host loads
// with dlopen makes LeakSanitizer's tracer fault in that host.
#ifndef VEMO_PLATFORM_CALLBACK_THREADS_H
#define VEMO_PLATFORM_CALLBACK_THREADS_H

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vemo_platform {

// Constant-initialised and trivially destructible.
class CallbackThreads {
public:
    // The calling thread's entry in the table; 0 is never a thread.
    static uintptr_t Self()
    {
        static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a thread fits an entry");
        const pthread_t self = pthread_self();
        uintptr_t entry = 0;
        std::memcpy(&entry, &self, sizeof self);
        return entry;
    }

    // Enters `self`. With every entry taken, waits for one to be given
    // back: as many threads would have to be inside callbacks at once.
    void Add(uintptr_t self)
    {
        for (;;) {
            for (std::atomic<uintptr_t> &entry : entries_) {
                uintptr_t none = 0;
                if (entry.compare_exchange_strong(none, self, std::memory_order_relaxed)) {
                    return;
                }
            }
            (void)sched_yield();
        }
    }
    void Remove(uintptr_t self)
    {
        for (std::atomic<uintptr_t> &entry : entries_) {
            if (entry.load(std::memory_order_relaxed) == self) {
                entry.store(0, std::memory_order_relaxed);
                return;
            }
        }
    }
    // Only the thread itself adds or removes its entry, so what it finds
    // about itself is current.
    bool Contains(uintptr_t self) const
    {
        for (const std::atomic<uintptr_t> &entry : entries_) {
            if (entry.load(std::memory_order_relaxed) == self) {
                return true;
            }
        }
        return false;
    }
    // In a child after fork: only the forking thread is left, and it was in
    // no callback (it was forking).
    void Clear()
    {
        for (std::atomic<uintptr_t> &entry : entries_) {
            entry.store(0, std::memory_order_relaxed);
        }
    }

private:
    static constexpr unsigned kEntries = 64;
    std::atomic<uintptr_t> entries_[kEntries] = {};
};

} // namespace vemo_platform

#endif
