#include "hilog.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include "export.h"
#include "log_format.h"
#include "log_line.h"
#include "log_sink.h"

namespace {

// Held shared while a statement is delivered, exclusive while it changes, so
// a statement sees one capture from start to end. Leaked on purpose, like
// the sink.
struct CaptureState {
    std::shared_mutex mutex;
    HiLogCaptureFn fn = nullptr;
    void *user = nullptr;
    bool keepSink = true;
};

CaptureState &Capture()
{
    static CaptureState *const state = new CaptureState;
    return *state;
}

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

    CaptureState &capture = Capture();
    std::shared_lock<std::shared_mutex> lock(capture.mutex, std::defer_lock);
    if (!t_inCapture) {
        lock.lock();
    }
    bool toSink = true;
    if (lock.owns_lock() && capture.fn != nullptr) {
        const HiLogRecord record{type, level, domain, tag, moduleId, fmtOffset, message};
        t_inCapture = true;
        capture.fn(&record, capture.user);
        t_inCapture = false;
        toSink = capture.keepSink;
    }
    if (toSink) {
        // Read only for a line: a captured statement leaves the clock alone,
        // so tests that count clock reads see the library's reads alone.
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const vemo_platform::LogLineFields fields{
            now, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), level, domain, tag, message};
        vemo_platform::WriteLogLine(vemo_platform::FormatLogLine(fields));
    }
    return static_cast<int>(length);
}

extern "C" PLATFORM_EXPORT void HiLogSetCapture(HiLogCaptureFn fn, void *user, int keepSink)
{
    if (t_inCapture) {
        (void)std::fprintf(stderr, "hilog: HiLogSetCapture inside a capture callback ignored\n");
        return;
    }
    CaptureState &capture = Capture();
    std::unique_lock<std::shared_mutex> lock(capture.mutex);
    capture.fn = fn;
    capture.user = fn != nullptr ? user : nullptr;
    capture.keepSink = fn == nullptr || keepSink != 0;
}
