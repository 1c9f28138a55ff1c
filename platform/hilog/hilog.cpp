#include "hilog.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>

#include "export.h"
#include "log_format.h"
#include "log_sink.h"

namespace {

// Held shared while a statement is delivered, exclusive while it changes, so
// a statement sees one capture from start to end. Constant-initialised and
// trivially destructible: valid for statements from exit handlers and late
// threads, and nothing to free at unload.
struct CaptureState {
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
    HiLogCaptureFn fn = nullptr;  // guarded by lock, as are user and keepSink
    void *user = nullptr;
    bool keepSink = true;
};

CaptureState g_capture;

// Set while this thread runs a capture callback: a statement it logs then
// goes to the sink only, and it cannot change the capture (it would wait on
// itself).
thread_local bool t_inCapture = false;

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

    // Inside a callback the lock is already held shared by this thread.
    const bool locked = !t_inCapture && pthread_rwlock_rdlock(&g_capture.lock) == 0;
    bool toSink = true;
    if (locked && g_capture.fn != nullptr) {
        const HiLogRecord record{type, level, domain, tag, moduleId, fmtOffset, message};
        t_inCapture = true;
        g_capture.fn(&record, g_capture.user);
        t_inCapture = false;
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
    if (t_inCapture) {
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
