// The process's one pool, and how late callers are kept away from it.
//
// The library's own reference is a function-local static, released when the
// library is unloaded or the process exits. Host threads may still call in
// after that (from atexit handlers, or threads that outlive main), and
// copying the released pointer would race with its destructor. So callers
// never read it: they lock a weak observer that is set once, when the pool
// is made, and never destroyed. Once the static reference is gone the
// observer locks to null; a call in flight keeps the pool alive through its
// own reference, and the pool dies with the last one. A flag raised just
// before the release makes every later call find no pool even while such a
// call still holds it, so that nothing starts on the pool after the release.
//
// Cost on the hot path: the static's guard check, a plain (relaxed) load of
// the flag, and one atomic read-modify-write on the pool's use count, which
// a copy of the static pointer would cost too.
//
// The observer keeps the control block allocated for the life of the
// library, so the block lives in the library's static storage rather than on
// the heap: an unload then leaves nothing behind.
#include "pool/adm_pool_instance.h"

#include <atomic>
#include <memory>
#include <type_traits>

#include "vemoadm/adm_pool.h"
#include "pool/no_destructor.h"
#include "pool/static_block_allocator.h"

namespace AdmAudioDelayMeasurement {
namespace {

using Pool = ADMPool<AudioDelayMeasurement>;
using Observer = NoDestructor<std::weak_ptr<Pool>>;
static_assert(std::is_trivially_destructible_v<Observer>, "the observer must outlive every static destructor");

// Constant-initialised and trivially destructible: valid during exit.
std::atomic<bool> g_released{false};

struct LibraryReference {
    std::shared_ptr<Pool> pool;
    ~LibraryReference() { g_released.store(true, std::memory_order_relaxed); }  // before `pool` goes
};

// Runs once: inside the initialisation of the observer, which makes racing
// first callers wait for it.
std::weak_ptr<Pool> CreatePool()
{
    static const LibraryReference reference{std::allocate_shared<Pool>(StaticBlockAllocator<Pool>())};
    return reference.pool;
}

} // namespace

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
