// The process's one pool, and how late callers are kept away from it.
//
// The library's own reference is a function-local static, released when the
// library is unloaded or the process exits. Host threads may still call in
// after that (from atexit handlers, or threads that outlive main), or be
// inside a call when it happens. So the entry points count themselves
// through a gate (PoolCall), and the release raises a flag, closes the gate,
// waits a bounded time for the calls inside to leave and only then drops the
// reference. A call still inside after that time keeps the pool: it is then
// never destroyed, and since its storage is static, nothing is lost but its
// detectors at exit. Calls that arrive later find the gate closed and touch
// nothing.
//
// Outside callers of GetADMPoolInstance() get their own reference, locked
// from a weak observer that is set once, when the pool is made, and never
// destroyed: once the static reference is gone it locks to null. The
// observer keeps the control block allocated for the life of the library,
// so the block lives in the library's static storage rather than on the
// heap: an unload then leaves nothing behind.
#include "pool/adm_pool_instance.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <type_traits>

#include "pool/no_destructor.h"
#include "pool/static_block_allocator.h"

namespace AdmAudioDelayMeasurement {
namespace {

using Observer = NoDestructor<std::weak_ptr<Pool>>;
static_assert(std::is_trivially_destructible_v<Observer>, "the observer must outlive every static destructor");
static_assert(std::is_trivially_destructible_v<CallGate>, "the gate must outlive every static destructor");

// How long the release waits for calls inside: far longer than any call
// takes unless its host thread stopped inside it.
constexpr std::chrono::milliseconds kReleaseWait{200};

// Constant-initialised and trivially destructible: valid during exit.
std::atomic<bool> g_released{false};

struct LibraryReference {
    std::shared_ptr<Pool> pool;
    ~LibraryReference()
    {
        g_released.store(true, std::memory_order_relaxed);
        if (!pool_instance::g_calls.Close(kReleaseWait)) {
            static const NoDestructor<std::shared_ptr<Pool>> abandoned(std::move(pool));
        }
    }
};

// Runs once: inside the initialisation of the observer, which makes racing
// first callers wait for it.
std::weak_ptr<Pool> CreatePool()
{
    static const LibraryReference reference{std::allocate_shared<Pool>(StaticBlockAllocator<Pool>())};
    return reference.pool;
}

} // namespace

namespace pool_instance {

// Constant-initialised and trivially destructible: valid during exit.
CallGate g_calls;
std::atomic<Pool *> g_pool{nullptr};

Pool *MakePoolForCalls() noexcept
{
    const std::shared_ptr<Pool> pool = GetADMPoolInstance();
    if (pool) {
        g_pool.store(pool.get(), std::memory_order_release);
    }
    return pool.get();
}

} // namespace pool_instance

bool PoolReleased() { return g_released.load(std::memory_order_relaxed); }

std::shared_ptr<Pool> GetADMPoolInstance()
{
    try {
        static const Observer observer(CreatePool());
        if (PoolReleased()) {
            return nullptr;
        }
        return observer->lock();
    } catch (...) {
        // Nothing here allocates from the heap; should the pool's construction
        // fail regardless, the next call tries again.
        return nullptr;
    }
}

} // namespace AdmAudioDelayMeasurement
