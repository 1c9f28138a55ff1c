// Inside the library: the process's pool as the entry points reach it.
#ifndef VEMO_ADM_POOL_INSTANCE_H
#define VEMO_ADM_POOL_INSTANCE_H

#include <atomic>
#include <cstdint>

#include "vemoadm/adm_pool.h"

namespace AdmAudioDelayMeasurement {

using Pool = ADMPool<AudioDelayMeasurement>;

// True from the moment the library starts releasing its pool (unload or
// exit) on; from then on GetADMPoolInstance() answers null.
bool PoolReleased();

// The pool for the length of one entry-point call: while a PoolCall lives the
// library does not destroy the pool (its release waits for the call, for a
// bounded time). Empty once the release has begun, so that nothing starts on
// the pool after it. Creates the pool at the first call. Writes no cache
// line that another thread's PoolCall writes.
class PoolCall {
public:
    PoolCall() noexcept;
    ~PoolCall();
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
