#include "hilog.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>

#include "callback_threads.h"
#include "export.h"
#include "log_format.h"
#include "log_sink.h"

namespace {

// Held shared while a statement is delivered, exclusive while it changes, so
// a statement sees one capture from start to end. Constant-initialised and
// trivially destructible: valid for statements from exit handlers and late
// threads, and nothing to free at unload. Writers are preferred, so that a
// fork (which takes it exclusively) is not held off by a stream of
// statements.
struct CaptureState {
#ifdef PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP
    pthread_rwlock_t lock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
#else
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
#endif
    HiLogCaptureFn fn = nullptr;  // guarded by lock, as are user and keepSink
    void *user = nullptr;
    bool keepSink = true;
};

CaptureState g_capture;

// A thread in this set runs a capture callback: a statement it logs then
// goes to the sink only (the lock is already held shared by it), and it
// cannot change the capture (it would wait on itself).
vemo_platform::CallbackThreads g_inCallback;

// A child forked while another thread held the capture or the sink would
// wait for that thread for ever: the parent holds both across fork, and the
// child starts with fresh ones.
void HoldForFork()
{
    (void)pthread_rwlock_wrlock(&g_capture.lock);
    vemo_platform::HoldSinkForFork();
}

void ReleaseAfterFork()
{
    vemo_platform::ReleaseSinkAfterFork();
    (void)pthread_rwlock_unlock(&g_capture.lock);
}

// The child's thread released what it took in the parent, for tools that
// follow locks (ThreadSanitizer), then makes it afresh: the lock recorded a
// thread id that the child's thread no longer has.
void RenewInChild()
{
    vemo_platform::RenewSinkInChild();
    (void)pthread_rwlock_unlock(&g_capture.lock);
    pthread_rwlockattr_t attributes;
    if (pthread_rwlockattr_init(&attributes) == 0) {
#ifdef PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP
        (void)pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
#endif
        (void)pthread_rwlock_init(&g_capture.lock, &attributes);
        (void)pthread_rwlockattr_destroy(&attributes);
    }
    g_inCallback.Clear();
}

[[gnu::constructor]] void HandleForks() { (void)pthread_atfork(HoldForFork, ReleaseAfterFork, RenewInChild); }

} // namespace

extern "C" PLATFORM_EXPORT int HiLogPrintDictNew(int type, int level, unsigned int domain, const char *tag,
                                                 unsigned int moduleId, unsigned int fmtOffset, const char *fmt, ...)
{
    if (fmt == nullptr) {
        return -1;
    }
    char message[vemo_platform::kLogMessageBytes];
    va_list args;
    va_start(args, fmt);
    const size_t length = vemo_platform::FormatLogMessage(message, fmt, &args);
    va_end(args);
    if (tag == nullptr) {
        tag = "";
    }

    const uintptr_t self = vemo_platform::CallbackThreads::Self();
    const bool locked = !g_inCallback.Contains(self) && pthread_rwlock_rdlock(&g_capture.lock) == 0;
    bool toSink = true;
    if (locked && g_capture.fn != nullptr) {
        const HiLogRecord record{type, level, domain, tag, moduleId, fmtOffset, message};
        g_inCallback.Add(self);
        g_capture.fn(&record, g_capture.user);
        g_inCallback.Remove(self);
        toSink = g_capture.keepSink;
    }
    if (locked) {
        (void)pthread_rwlock_unlock(&g_capture.lock);
    }
    if (toSink) {
        // Read only for a line: a captured statement leaves the clock alone,
        // so tests that count clock reads see the library's reads alone.
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
        vemo_platform::WriteLogLine({now, getpid(), tid, level, domain, tag, message});
    }
    return static_cast<int>(length);
}

extern "C" PLATFORM_EXPORT void HiLogSetCapture(HiLogCaptureFn fn, void *user, int keepSink)
{
    if (g_inCallback.Contains(vemo_platform::CallbackThreads::Self())) {
        vemo_platform::WriteLogNote("hilog: HiLogSetCapture inside a capture callback ignored\n");
        return;
    }
    if (pthread_rwlock_wrlock(&g_capture.lock) != 0) {
        return;
    }
    g_capture.fn = fn;
    g_capture.user = fn != nullptr ? user : nullptr;
    g_capture.keepSink = fn == nullptr || keepSink != 0;
    (void)pthread_rwlock_unlock(&g_capture.lock);
}
