// Inside the library: the process's pool as the entry points reach it.
#ifndef VEMO_ADM_POOL_INSTANCE_H
#define VEMO_ADM_POOL_INSTANCE_H

#include <atomic>
#include <cstdint>

#include "pool/adm_pool.h"

namespace AdmAudioDelayMeasurement {

using Pool = ADMPool<AudioDelayMeasurement>;

// True from the moment the library starts releasing its pool (unload or
// exit) on; from then on GetADMPoolInstance() answers null.
bool PoolReleased();

namespace pool_instance {
// Constant-initialised and trivially destructible: valid during exit.
// The pool's readers are the calls' own: one count in and out per call
// keeps both the pool and what the call finds in it alive.
extern ReaderSlots g_readers;
extern std::atomic<bool> g_closed;     // raised when the release begins
extern std::atomic<uint32_t> g_controlCalls;  // aligned to a line of its own
extern std::atomic<Pool *> g_pool;     // set once, when the pool is made
// The first calls' way to the pool; null when it cannot be made.
Pool *MakePoolForCalls() noexcept;
} // namespace pool_instance

// The pool for the length of one ADMDetect call: while a PoolCall lives the
// library does not destroy the pool (its release waits for the call, for a
// bounded time), and what the call finds in the pool stays valid. Empty once
// the release has begun. Creates the pool at the first call. Writes one
// cache line, its thread's, with one atomic read-modify-write each way.
class PoolCall {
public:
    PoolCall() noexcept : ticket_(pool_instance::g_readers.Enter())
    {
        if (ReadPublished(pool_instance::g_closed)) {
            return;
        }
        pool_ = pool_instance::g_pool.load(std::memory_order_acquire);
        if (pool_ == nullptr) {
            pool_ = pool_instance::MakePoolForCalls();
        }
    }
    ~PoolCall() { ReaderSlots::Leave(ticket_); }
    PoolCall(const PoolCall &) = delete;
    PoolCall &operator=(const PoolCall &) = delete;

    explicit operator bool() const { return pool_ != nullptr; }
    Pool *operator->() const { return pool_; }
    Pool &operator*() const { return *pool_; }
    const ReaderTicket &Ticket() const { return ticket_; }

private:
    ReaderTicket ticket_;
    Pool *pool_ = nullptr;
};

// The pool for the length of one DisableADMByHandle call. Not counted as a
// reader, since its Erase waits for the readers (two control calls counted
// as readers would each wait for the other); counted instead on a counter
// all control calls share, which the release waits for too.
class PoolControlCall {
public:
    PoolControlCall() noexcept
    {
        pool_instance::g_controlCalls.fetch_add(1, std::memory_order_seq_cst);
        if (pool_instance::g_closed.load(std::memory_order_seq_cst)) {
            return;
        }
        pool_ = pool_instance::g_pool.load(std::memory_order_acquire);
        if (pool_ == nullptr) {
            pool_ = pool_instance::MakePoolForCalls();
        }
    }
    ~PoolControlCall() { pool_instance::g_controlCalls.fetch_sub(1, std::memory_order_release); }
    PoolControlCall(const PoolControlCall &) = delete;
    PoolControlCall &operator=(const PoolControlCall &) = delete;

    explicit operator bool() const { return pool_ != nullptr; }
    Pool *operator->() const { return pool_; }

private:
    Pool *pool_ = nullptr;
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_INSTANCE_H
