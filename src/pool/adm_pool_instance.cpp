// The process's one pool, and how late callers are kept away from it.
//
// The library's own reference is a function-local static, released when the
// library is unloaded or the process exits. Host threads may still call in
// after that (from atexit handlers, or threads that outlive main), or be
// inside a call when it happens. So the entry points count themselves in
// (PoolCall, PoolControlCall), and the release raises a flag, waits a
// bounded time for the calls inside to leave and only then drops the
// reference. A call still inside after that time keeps the pool: it is then
// never destroyed, and since its storage is static, nothing is lost but its
// detectors at exit. Calls that arrive later see the flag and touch nothing.
//
// Outside callers of GetADMPoolInstance() get their own reference, locked
// from a weak observer that is set once, when the pool is made, and never
// destroyed: once the static reference is gone it locks to null. The
// observer keeps the control block allocated for the life of the library,
// so the block lives in the library's static storage rather than on the
// heap: an unload then leaves nothing behind.
//
// fork: the pool registers handlers when it is made, so that a child forked
// while other threads are inside the library can use it (see
// ADMPool::PrepareFork).
#include "pool/adm_pool_instance.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>

#include "pool/no_destructor.h"
#include "pool/static_block_allocator.h"

namespace AdmAudioDelayMeasurement {

namespace pool_instance {

ReaderSlots g_readers;
std::atomic<bool> g_closed{false};
std::atomic<uint32_t> g_controlCalls{0};
std::atomic<Pool *> g_pool{nullptr};

Pool *MakePoolForCalls() noexcept { return GetADMPoolInstance().get(); }

} // namespace pool_instance

namespace {

using pool_instance::g_closed;
using pool_instance::g_controlCalls;
using pool_instance::g_pool;
using Clock = ReaderSlots::Clock;

using Observer = NoDestructor<std::weak_ptr<Pool>>;
static_assert(std::is_trivially_destructible_v<Observer>, "the observer must outlive every static destructor");

// How long the release waits for calls inside: far longer than any call
// takes unless its host thread stopped inside it.
constexpr std::chrono::milliseconds kReleaseWait{200};

bool ControlCallsLeft(Clock::time_point deadline)
{
    while (g_controlCalls.load(std::memory_order_seq_cst) != 0) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// Only the forking thread runs these, one fork at a time (the writers'
// mutex the prepare handler takes orders concurrent forks). The hold spans
// the fork, from one handler to the next, which -Wthread-safety cannot
// follow.
Pool *g_forkHeld = nullptr;

void PrepareFork() VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
{
    Pool *pool = g_pool.load(std::memory_order_acquire);
    if (pool != nullptr && !g_closed.load(std::memory_order_seq_cst)) {
        pool->PrepareFork();
        g_forkHeld = pool;
    }
}

void ParentAfterFork() VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
{
    if (Pool *pool = g_forkHeld) {
        g_forkHeld = nullptr;
        pool->ParentAfterFork();
    }
}

void ChildAfterFork() VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
{
    if (Pool *pool = g_forkHeld) {
        g_forkHeld = nullptr;
        pool->ChildAfterFork();
    }
}

struct LibraryReference {
    std::shared_ptr<Pool> pool;
    ~LibraryReference()
    {
        PublishForReaders(g_closed, true);
        const Clock::time_point deadline = Clock::now() + kReleaseWait;
        if (!ControlCallsLeft(deadline) || !pool->WaitForReaders(deadline)) {
            static const NoDestructor<std::shared_ptr<Pool>> abandoned(std::move(pool));
        }
    }
};

// Runs once: inside the initialisation of the observer, which makes racing
// first callers wait for it.
std::weak_ptr<Pool> CreatePool()
{
    static const LibraryReference reference{
        std::allocate_shared<Pool>(StaticBlockAllocator<Pool>(), pool_instance::g_readers)};
    g_pool.store(reference.pool.get(), std::memory_order_release);
    (void)pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
    return reference.pool;
}

} // namespace

bool PoolReleased() { return g_closed.load(std::memory_order_relaxed); }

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
