// The pool's locks: the writers' mutex, and scoped holds that
// -Wthread-safety follows.
//
// Readers never take a lock: they count themselves in on ReaderSlots (a
// PoolReadHold) and writers wait for them before freeing what they replaced.
// Writers are serialised by PoolMutex, which is priority-inheriting: Open
// runs on audio threads, and one that waits for the mutex lends its priority
// to the holder, so a lower-priority holder that a busier thread keeps off
// the CPU still finishes its few pointer moves.
#ifndef VEMO_ADM_POOL_LOCK_H
#define VEMO_ADM_POOL_LOCK_H

#include <pthread.h>

#include "pool/adm_reader_slots.h"
#include "pool/adm_thread_annotations.h"

namespace AdmAudioDelayMeasurement {

// A pthread mutex with priority inheritance where the system offers it
// (otherwise a plain one). Held for moments only, never across a wait for
// readers.
class VEMO_ADM_CAPABILITY("mutex") PoolMutex {
public:
    PoolMutex() { Init(); }
    ~PoolMutex() { (void)pthread_mutex_destroy(&mutex_); }
    PoolMutex(const PoolMutex &) = delete;
    PoolMutex &operator=(const PoolMutex &) = delete;

    void lock() VEMO_ADM_ACQUIRE() { (void)pthread_mutex_lock(&mutex_); }
    bool try_lock() VEMO_ADM_TRY_ACQUIRE(true) { return pthread_mutex_trylock(&mutex_) == 0; }
    void unlock() VEMO_ADM_RELEASE() { (void)pthread_mutex_unlock(&mutex_); }

    // In a child after fork, with the mutex held by the forking thread in
    // the parent. A priority-inheriting mutex records its owner's thread id,
    // which the child's thread no longer has, so the unlock may fail; it is
    // still made, for tools that follow locks (ThreadSanitizer), and then
    // the mutex is made afresh.
    void ReinitAfterFork()
    {
        (void)pthread_mutex_unlock(&mutex_);
        Init();
    }

private:
    void Init()
    {
        pthread_mutexattr_t attributes;
        bool inheriting = false;
        if (pthread_mutexattr_init(&attributes) == 0) {
            inheriting = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0 &&
                         pthread_mutex_init(&mutex_, &attributes) == 0;
            (void)pthread_mutexattr_destroy(&attributes);
        }
        if (!inheriting) {
            (void)pthread_mutex_init(&mutex_, nullptr);
        }
    }

    pthread_mutex_t mutex_;
};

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

// A reader counted in for the hold's life: what it finds stays valid until
// the hold ends. Never waits.
class VEMO_ADM_SCOPED_CAPABILITY PoolReadHold {
public:
    explicit PoolReadHold(ReaderSlots &readers) VEMO_ADM_ACQUIRE_SHARED(readers) : ticket_(readers.Enter()) {}
    ~PoolReadHold() VEMO_ADM_RELEASE() { ReaderSlots::Leave(ticket_); }
    PoolReadHold(const PoolReadHold &) = delete;
    PoolReadHold &operator=(const PoolReadHold &) = delete;

    const ReaderTicket &Ticket() const { return ticket_; }

private:
    ReaderTicket ticket_;
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_POOL_LOCK_H
