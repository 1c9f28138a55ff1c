// Inside the library: the process's pool as the entry points reach it.
#ifndef VEMO_ADM_POOL_INSTANCE_H
#define VEMO_ADM_POOL_INSTANCE_H

#include <atomic>
#include <cstdint>

#include "pool/call_gate.h"
#include "vemoadm/adm_pool.h"

namespace AdmAudioDelayMeasurement {

using Pool = ADMPool<AudioDelayMeasurement>;

// True from the moment the library starts releasing its pool (unload or
// exit) on; from then on GetADMPoolInstance() answers null.
bool PoolReleased();

namespace pool_instance {
extern CallGate g_calls;
extern std::atomic<Pool *> g_pool;  // for the calls, once made
// The first calls' way to the pool; null when it cannot be made.
Pool *MakePoolForCalls() noexcept;
} // namespace pool_instance

// The pool for the length of one entry-point call: while a PoolCall lives the
// library does not destroy the pool (its release waits for the call, for a
// bounded time). Empty once the release has begun, so that nothing starts on
// the pool after it. Creates the pool at the first call. Writes no cache
// line that another thread's PoolCall writes.
class PoolCall {
public:
    // Inline, so that the call and its shared hold on the pool's lock find
    // the thread's slot once.
    PoolCall() noexcept : slot_(pool_instance::g_calls.Enter())
    {
        if (slot_ == nullptr) {
            return;
        }
        pool_ = pool_instance::g_pool.load(std::memory_order_acquire);
        if (pool_ == nullptr) {
            pool_ = pool_instance::MakePoolForCalls();
        }
    }
    ~PoolCall()
    {
        if (slot_ != nullptr) {
            CallGate::Leave(*slot_);
        }
    }
    PoolCall(const PoolCall &) = delete;
    PoolCall &operator=(const PoolCall &) = delete;

    explicit operator bool() const { return pool_ != nullptr; }
    Pool *operator->() const { return pool_; }

private:
    std::atomic<uint32_t> *slot_;
    Pool *pool_ = nullptr;
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_INSTANCE_H
