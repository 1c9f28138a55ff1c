// The pool's reader-writer lock, made for many readers on audio threads and
// rare writers.
//
// Readers share no written cache line: each counts itself in a slot of its
// own (ReaderSlots) and reads the writer's flag, which only writers write.
// A writer takes the writers' mutex, raises the flag and waits for the
// readers inside to leave; readers that arrive meanwhile back out, spin
// briefly and then block on the writers' mutex until the writer is done. So
// a writer waits for the readers already inside and no longer, and a reader
// waits for one writer's change and no longer; nobody spins without bound,
// which matters for readers that run SCHED_FIFO.
//
// A shared hold is released by the same program or library that took it
// (each picks its threads' slots on its own), as std::shared_lock does.
#ifndef VEMO_ADM_POOL_LOCK_H
#define VEMO_ADM_POOL_LOCK_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "adm_reader_slots.h"
#include "adm_thread_annotations.h"

namespace AdmAudioDelayMeasurement {

// Lockable and SharedLockable, like std::shared_mutex.
class VEMO_ADM_CAPABILITY("mutex") PoolLock {
public:
    PoolLock() = default;
    PoolLock(const PoolLock &) = delete;
    PoolLock &operator=(const PoolLock &) = delete;

    void lock_shared() VEMO_ADM_ACQUIRE_SHARED()
    {
        while (readers_.Enter(writing_) == nullptr) {
            WaitForWriter();
        }
    }
    // Fails while a writer holds the lock or waits for it.
    bool try_lock_shared() VEMO_ADM_TRY_ACQUIRE_SHARED(true) { return readers_.Enter(writing_) != nullptr; }
    void unlock_shared() VEMO_ADM_RELEASE_SHARED() { ReaderSlots::Leave(readers_.Mine()); }

    void lock() VEMO_ADM_ACQUIRE()
    {
        writers_.lock();
        writing_.store(true, std::memory_order_seq_cst);
        readers_.WaitUntilEmpty();
    }
    bool try_lock() VEMO_ADM_TRY_ACQUIRE(true)
    {
        if (!writers_.try_lock()) {
            return false;
        }
        writing_.store(true, std::memory_order_seq_cst);
        if (readers_.WaitUntilEmpty(ReaderSlots::Clock::time_point::min())) {
            return true;
        }
        unlock();
        return false;
    }
    void unlock() VEMO_ADM_RELEASE()
    {
        writing_.store(false, std::memory_order_release);
        writers_.unlock();
    }

private:
    static constexpr unsigned kReaderSpins = 512;

    // The writer holds its mutex for as long as the flag is raised.
    void WaitForWriter()
    {
        for (unsigned spin = 0; spin < kReaderSpins; ++spin) {
            if (!writing_.load(std::memory_order_relaxed)) {
                return;
            }
            CpuRelax();
        }
        const std::lock_guard<std::mutex> afterTheWriter(writers_);
    }

    ReaderSlots readers_;
    // On a line of its own: every reader reads it, only writers write it.
    alignas(ReaderSlots::kLineBytes) std::atomic<bool> writing_{false};
    alignas(ReaderSlots::kLineBytes) std::mutex writers_;
};

// A plain mutex that -Wthread-safety knows.
class VEMO_ADM_CAPABILITY("mutex") PoolMutex {
public:
    void lock() VEMO_ADM_ACQUIRE() { mutex_.lock(); }
    void unlock() VEMO_ADM_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Scoped holds that -Wthread-safety follows (std::lock_guard and
// std::shared_lock are not annotated in every standard library).
template <typename Lockable>
class VEMO_ADM_SCOPED_CAPABILITY ExclusiveHold {
public:
    explicit ExclusiveHold(Lockable &lockable) VEMO_ADM_ACQUIRE(lockable) : lockable_(lockable) { lockable_.lock(); }
    ~ExclusiveHold() VEMO_ADM_RELEASE() { lockable_.unlock(); }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;

private:
    Lockable &lockable_;
};

template <typename Lockable>
class VEMO_ADM_SCOPED_CAPABILITY SharedHold {
public:
    explicit SharedHold(Lockable &lockable) VEMO_ADM_ACQUIRE_SHARED(lockable) : lockable_(lockable)
    {
        lockable_.lock_shared();
    }
    ~SharedHold() VEMO_ADM_RELEASE() { lockable_.unlock_shared(); }
    SharedHold(const SharedHold &) = delete;
    SharedHold &operator=(const SharedHold &) = delete;

private:
    Lockable &lockable_;
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_LOCK_H
