// The list is short (a handle per running stream) and changes only when a
// probe starts or stops, so it is a plain array under a plain mutex. Both
// are valid before any initialiser and after every destructor, and survive
// fork; nothing stays allocated once the last hold has gone, so an unload
// afterwards leaves nothing behind.
#include "entry/held_handles.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>

namespace AdmAudioDelayMeasurement::held_handles {
namespace {

struct Held {
    int32_t ioHandle;
    uint32_t holds;
};

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
Held *g_held = nullptr;  // guarded by g_lock, as are the two counts
size_t g_count = 0;
size_t g_capacity = 0;
// Written under g_lock; read anywhere, among others under the pool's
// writers' mutex, which is never taken while g_lock is held.
std::atomic<size_t> g_anyHeld{0};

class Locked {
public:
    Locked() { (void)pthread_mutex_lock(&g_lock); }
    ~Locked() { (void)pthread_mutex_unlock(&g_lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

Held *Find(int32_t ioHandle)
{
    for (size_t i = 0; i < g_count; ++i) {
        if (g_held[i].ioHandle == ioHandle) {
            return &g_held[i];
        }
    }
    return nullptr;
}

bool MakeRoom()
{
    if (g_count < g_capacity) {
        return true;
    }
    const size_t capacity = g_capacity == 0 ? 8 : g_capacity * 2;
    auto *grown = static_cast<Held *>(std::realloc(g_held, capacity * sizeof(Held)));
    if (grown == nullptr) {
        return false;
    }
    g_held = grown;
    g_capacity = capacity;
    return true;
}

// The forking thread holds the lock across the fork, so that the child,
// whose only thread it is, inherits the list whole and the lock free.
void PrepareFork() { (void)pthread_mutex_lock(&g_lock); }
void AfterFork() { (void)pthread_mutex_unlock(&g_lock); }
[[gnu::constructor]] void HandleForks() { (void)pthread_atfork(PrepareFork, AfterFork, AfterFork); }

} // namespace

bool Hold(int32_t ioHandle) noexcept
{
    const Locked locked;
    if (Held *held = Find(ioHandle)) {
        ++held->holds;
        return true;
    }
    if (!MakeRoom()) {
        return false;
    }
    g_held[g_count++] = Held{ioHandle, 1};
    g_anyHeld.store(g_count, std::memory_order_seq_cst);
    return true;
}

bool Release(int32_t ioHandle) noexcept
{
    const Locked locked;
    Held *held = Find(ioHandle);
    if (held == nullptr) {
        return false;
    }
    if (--held->holds > 0) {
        return false;
    }
    *held = g_held[--g_count];  // order does not matter
    g_anyHeld.store(g_count, std::memory_order_seq_cst);
    if (g_count == 0) {
        std::free(g_held);
        g_held = nullptr;
        g_capacity = 0;
    }
    return true;
}

bool AnyHeld() noexcept { return g_anyHeld.load(std::memory_order_seq_cst) != 0; }

} // namespace AdmAudioDelayMeasurement::held_handles
