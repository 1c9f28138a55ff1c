/* Logging service as the device offers it, plus a capture hook of the host
 * stand-in for tests and tools. */
#ifndef VEMO_PLATFORM_HILOG_H
#define VEMO_PLATFORM_HILOG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Formats `fmt` with the arguments and records one statement. "%{public}s"
 * and "%{private}s" take a string like "%s"; a private one prints as
 * "<private>". Returns the length of the formatted message, or -1.
 * Real time: allocates nothing and never waits on the log target, nor more
 * than 100 ms for the sink's mutex (the line is then dropped and counted;
 * at once when a signal handler logs over its own thread's line). A line
 * costs its formatting and one non-blocking write under the sink's mutex
 * (held by other callers only that long); a line the target does not take
 * now is dropped and counted. */
int HiLogPrintDictNew(int type, int level, unsigned int domain, const char *tag, unsigned int moduleId,
                      unsigned int fmtOffset, const char *fmt, ...);

/* One statement as recorded; the pointers are valid during the callback only. */
typedef struct HiLogRecord {
    int type;
    int level;
    unsigned int domain;
    const char *tag;
    unsigned int moduleId;
    unsigned int fmtOffset;
    const char *message;
} HiLogRecord;

typedef void (*HiLogCaptureFn)(const HiLogRecord *record, void *user);

/* Installs `fn` to receive every statement, from the thread that logs it.
 * With `keepSink` 0 the statements are no longer written as lines; with 1
 * they are written too. A null `fn` removes the capture. Thread-safe: a
 * statement being written while the capture changes goes wholly to the old
 * or wholly to the new one. Inside `fn`, statements of the same thread are
 * written as lines only and this call is refused (it would wait on itself). */
void HiLogSetCapture(HiLogCaptureFn fn, void *user, int keepSink);

#ifdef __cplusplus
}
#endif

#endif
