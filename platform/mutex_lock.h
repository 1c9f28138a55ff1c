// Scoped hold of a pthread mutex. The stand-ins keep their state in static
// storage with constant-initialised pthread locks and no destructor, so it
// stays usable from exit handlers and from threads that outlive the
// library's teardown.
#ifndef VEMO_PLATFORM_MUTEX_LOCK_H
#define VEMO_PLATFORM_MUTEX_LOCK_H

#include <pthread.h>

namespace vemo_platform {

class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t &mutex) : mutex_(mutex) { (void)pthread_mutex_lock(&mutex_); }
    ~MutexLock() { (void)pthread_mutex_unlock(&mutex_); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    pthread_mutex_t &mutex_;
};

} // namespace vemo_platform

#endif
