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
// fork: handlers registered at load keep a child forked while other threads
// are inside the library able to use it (see ADMPool::PrepareFork).
#include "pool/adm_pool_instance.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#include "pool/no_destructor.h"
#include "pool/static_block_allocator.h"

namespace AdmAudioDelayMeasurement {

namespace pool_instance {

ReaderSlots g_readers;
std::atomic<bool> g_closed{false};
// On a line of its own: control calls write it, and the lines around are
// read by every call.
alignas(kCacheLineBytes) std::atomic<uint32_t> g_controlCalls{0};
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

// The pool's making, once, without the C++ runtime's guard of a local
// static: a fork must be able to wait for a making under way (the child
// could not finish what another thread began), and a guard cannot be
// waited for from outside.
enum MakingState : int { kNotMade, kMaking, kMade };
std::atomic<int> g_making{kNotMade};
alignas(Observer) unsigned char g_observerBytes[sizeof(Observer)];

Observer &TheObserver() { return *std::launder(reinterpret_cast<Observer *>(g_observerBytes)); }

// Spins, then yields, then sleeps, so that a waiter of any priority lets
// the thread making the pool run.
int AwaitMaking()
{
    int state = g_making.load(std::memory_order_acquire);
    for (unsigned round = 0; state == kMaking; ++round) {
        if (round < 64) {
            CpuRelax();
        } else if (round < 128) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        state = g_making.load(std::memory_order_acquire);
    }
    return state;
}

// Only the forking thread runs these, one fork at a time (the writers'
// mutex the prepare handler takes orders concurrent forks). The hold spans
// the fork, from one handler to the next, which -Wthread-safety cannot
// follow.
Pool *g_forkHeld = nullptr;

void PrepareFork() VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
{
    (void)AwaitMaking();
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

// The calls the parent's other threads were making do not exist here.
void ChildAfterFork() VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS
{
    g_controlCalls.store(0, std::memory_order_relaxed);
    if (Pool *pool = g_forkHeld) {
        g_forkHeld = nullptr;
        pool->ChildAfterFork();
    } else {
        pool_instance::g_readers.ForgetReadersAfterFork();
    }
}

// At load, so that no call can count itself before a fork would set its
// count right: a handler registered while a fork runs its prepare handlers
// is left out of that fork. The handlers do nothing while the library is
// not in use.
[[gnu::constructor]] void HandleForks() { (void)pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork); }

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

// Runs once, by the thread that won the making.
std::weak_ptr<Pool> CreatePool()
{
    static const LibraryReference reference{
        std::allocate_shared<Pool>(StaticBlockAllocator<Pool>(), pool_instance::g_readers)};
    g_pool.store(reference.pool.get(), std::memory_order_release);
    return reference.pool;
}

// True once the observer exists; the first caller makes it, the others
// wait for it.
bool Made()
{
    int state = g_making.load(std::memory_order_acquire);
    if (state == kMade) {
        return true;
    }
    int expected = kNotMade;
    if (g_making.compare_exchange_strong(expected, kMaking, std::memory_order_acq_rel)) {
        try {
            new (g_observerBytes) Observer(CreatePool());
            g_making.store(kMade, std::memory_order_release);
            return true;
        } catch (...) {
            // Nothing here allocates from the heap; should the pool's
            // construction fail regardless, the next call tries again.
            g_making.store(kNotMade, std::memory_order_release);
            return false;
        }
    }
    state = AwaitMaking();
    return state == kMade;
}

} // namespace

bool PoolReleased() { return g_closed.load(std::memory_order_relaxed); }

std::shared_ptr<Pool> GetADMPoolInstance()
{
    if (!Made() || PoolReleased()) {
        return nullptr;
    }
    return TheObserver()->lock();
}

} // namespace AdmAudioDelayMeasurement
