#include "log_sink.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "error_text.h"
#include "log_channel.h"

namespace vemo_platform {

namespace {

constexpr int kDropLevel = 5;
constexpr unsigned int kDropDomain = 0;
constexpr char kDropTag[] = "hilog";

// Constant-initialised and trivially destructible, so statements from exit
// handlers and late threads find it valid; the teardown below only closes
// what it opened.
struct Sink {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    // Everything below is guarded by mutex.
    bool opened = false;  // target chosen: at the first line, and again for a line after teardown
    bool toStderr = true;
    LogChannel target;
    LogChannel notes;  // stderr, for notes while lines go to a file
    char fileName[512] = {};
    // One note of each kind per process, teardowns included.
    bool openFailureNoted = false;
    bool writeFailureNoted = false;
    char line[kLogLineBytes] = {};
    // line[pendingBegin, pendingEnd) is the rest of a line the target took in part.
    size_t pendingBegin = 0;
    size_t pendingEnd = 0;
    unsigned long long dropped = 0;
};

Sink g_sink;

// The sink's mutex inherits the priority of a thread waiting for it (an
// audio thread writing a report line behind a lower-priority one), where
// the system offers that; it is made so before its first use.
pthread_once_t g_sinkMutexMade = PTHREAD_ONCE_INIT;

void MakeSinkMutex()
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) == 0) {
        const bool made = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0 &&
                          pthread_mutex_init(&g_sink.mutex, &attributes) == 0;
        (void)pthread_mutexattr_destroy(&attributes);
        if (made) {
            return;
        }
    }
    (void)pthread_mutex_init(&g_sink.mutex, nullptr);
}

pthread_mutex_t &SinkMutex()
{
    (void)pthread_once(&g_sinkMutexMade, MakeSinkMutex);
    return g_sink.mutex;
}

// Long enough for any running holder to write its line. A holder that does
// not run on (a thread stopped inside) costs a caller this long at most,
// and that caller's line, which is counted as dropped.
constexpr long kSinkWaitNs = 100'000'000;

// Lines given up because the sink stayed held; counted into the sink's own
// count by the next caller that gets it.
std::atomic<unsigned long long> g_lockDropped{0};

// The thread inside, so that a signal handler logging over its own
// thread's line gives up at once instead of waiting for itself. A thread
// reads its own store exactly, whatever the ordering.
std::atomic<pthread_t> g_holder{};

class BoundedSinkLock {
public:
    BoundedSinkLock()
    {
        const pthread_t self = pthread_self();
        if (pthread_equal(g_holder.load(std::memory_order_relaxed), self)) {
            return;
        }
        // Timed on CLOCK_REALTIME, as the priority-inheriting lock's futex
        // and the tools that follow locks (ThreadSanitizer, valgrind) know it;
        // a clock step during the wait moves its end, once.
        struct timespec deadline = {};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += kSinkWaitNs;
        deadline.tv_sec += deadline.tv_nsec / 1'000'000'000;
        deadline.tv_nsec %= 1'000'000'000;
        held_ = pthread_mutex_timedlock(&SinkMutex(), &deadline) == 0;
        if (held_) {
            g_holder.store(self, std::memory_order_relaxed);
        }
    }
    ~BoundedSinkLock()
    {
        if (held_) {
            g_holder.store(pthread_t{}, std::memory_order_relaxed);
            (void)pthread_mutex_unlock(&g_sink.mutex);
        }
    }
    BoundedSinkLock(const BoundedSinkLock &) = delete;
    BoundedSinkLock &operator=(const BoundedSinkLock &) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

enum class Offered { kWhole, kPart, kNothing };

void WriteNote(const char *text)
{
    LogChannel *channel = &g_sink.notes;
    if (g_sink.opened && g_sink.toStderr) {
        if (g_sink.pendingBegin != g_sink.pendingEnd) {
            return;  // it would split a line
        }
        channel = &g_sink.target;
    } else if (!g_sink.notes.IsOpen()) {
        g_sink.notes.OpenStderr();
    }
    (void)channel->WriteSome(text, std::strlen(text));
}

// Stderr that stops taking lines has nowhere to be reported; the count of
// dropped lines tells once it works again.
void NoteWriteFailure(int error)
{
    if (g_sink.writeFailureNoted || g_sink.toStderr) {
        return;
    }
    g_sink.writeFailureNoted = true;
    char reason[128];
    char note[1024];
    (void)std::snprintf(note, sizeof note,
                        "hilog: cannot write to ADM_LOG_FILE %s (%s); lines are dropped and counted until it takes "
                        "them again\n",
                        g_sink.fileName, ErrorText(error, reason));
    WriteNote(note);
}

void Open()
{
    if (g_sink.opened) {
        return;
    }
    g_sink.opened = true;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read under the sink's lock, and nothing in the process sets the environment
    const char *path = std::getenv("ADM_LOG_FILE");
    if (path == nullptr || path[0] == '\0') {
        g_sink.toStderr = true;
        g_sink.target.OpenStderr();
        return;
    }
    if (g_sink.target.OpenFile(path)) {
        g_sink.toStderr = false;
        (void)std::snprintf(g_sink.fileName, sizeof g_sink.fileName, "%s", path);
        return;
    }
    const int error = errno;
    g_sink.toStderr = true;
    g_sink.target.OpenStderr();
    if (!g_sink.openFailureNoted) {
        g_sink.openFailureNoted = true;
        char reason[128];
        char note[1024];
        (void)std::snprintf(note, sizeof note, "hilog: cannot open ADM_LOG_FILE %s (%s); logging to stderr\n", path,
                            ErrorText(error, reason));
        WriteNote(note);
    }
}

// Writes the rest of a line taken in part; true when nothing is left.
bool FlushPending()
{
    while (g_sink.pendingBegin < g_sink.pendingEnd) {
        const ssize_t written =
            g_sink.target.WriteSome(g_sink.line + g_sink.pendingBegin, g_sink.pendingEnd - g_sink.pendingBegin);
        if (written <= 0) {
            NoteWriteFailure(written < 0 ? errno : EAGAIN);
            return false;
        }
        g_sink.pendingBegin += static_cast<size_t>(written);
    }
    g_sink.pendingBegin = 0;
    g_sink.pendingEnd = 0;
    return true;
}

// Offers the first `size` bytes of the line buffer; what is not taken of a
// line begun stays pending.
Offered Offer(size_t size)
{
    const ssize_t written = g_sink.target.WriteSome(g_sink.line, size);
    if (written <= 0) {
        NoteWriteFailure(written < 0 ? errno : EAGAIN);
        return Offered::kNothing;
    }
    if (static_cast<size_t>(written) < size) {
        g_sink.pendingBegin = static_cast<size_t>(written);
        g_sink.pendingEnd = size;
        return Offered::kPart;
    }
    return Offered::kWhole;
}

// Writes the count of dropped lines, stamped like the statement that found
// the target working again. True when a line may follow at once.
bool WriteDropLine(const LogLineFields &when)
{
    char message[64];
    (void)std::snprintf(message, sizeof message, "lines dropped: %llu", g_sink.dropped);
    const LogLineFields fields{when.wallTime, when.pid, when.tid, kDropLevel, kDropDomain, kDropTag, message};
    const Offered offered = Offer(FormatLogLine(fields, g_sink.line));
    if (offered == Offered::kNothing) {
        return false;
    }
    g_sink.dropped = 0;
    return offered == Offered::kWhole;
}

// The count still owed is written, or noted on stderr when the target
// still takes nothing.
void SettleAccounts()
{
    bool flushed = FlushPending();
    if (flushed && g_sink.dropped > 0) {
        LogLineFields now{};
        clock_gettime(CLOCK_REALTIME, &now.wallTime);
        now.pid = getpid();
        now.tid = static_cast<pid_t>(syscall(SYS_gettid));
        // A count line taken in part is finished now or noted as cut.
        flushed = WriteDropLine(now) || FlushPending();
    }
    if (g_sink.dropped > 0 || !flushed) {
        char note[128];
        (void)std::snprintf(note, sizeof note, "hilog: %llu lines dropped%s; the log target did not take them\n",
                            g_sink.dropped, flushed ? "" : " and the last line cut");
        WriteNote(note);
    }
}

// At unload and exit, after the C++ static destructors and atexit handlers
// (which may still log): accounts settled and what the sink opened closed.
[[gnu::destructor]] void CloseSink()
{
    // A thread stuck inside keeps what the sink opened: the exit goes on.
    const BoundedSinkLock lock;
    if (!lock.Held()) {
        return;
    }
    g_sink.dropped += g_lockDropped.exchange(0);
    if (g_sink.opened) {
        SettleAccounts();
    }
    g_sink.target.Close();
    g_sink.notes.Close();
    g_sink.opened = false;
    g_sink.pendingBegin = 0;
    g_sink.pendingEnd = 0;
    g_sink.dropped = 0;
}

} // namespace

void WriteLogLine(const LogLineFields &fields)
{
    const BoundedSinkLock lock;
    if (!lock.Held()) {
        g_lockDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_sink.dropped += g_lockDropped.exchange(0, std::memory_order_relaxed);
    Open();
    if (!FlushPending() || (g_sink.dropped > 0 && !WriteDropLine(fields))) {
        ++g_sink.dropped;
        return;
    }
    if (Offer(FormatLogLine(fields, g_sink.line)) == Offered::kNothing) {
        ++g_sink.dropped;
    }
}

void HoldSinkForFork() { (void)pthread_mutex_lock(&SinkMutex()); }

void ReleaseSinkAfterFork() { (void)pthread_mutex_unlock(&g_sink.mutex); }

void RenewSinkInChild()
{
    (void)pthread_mutex_unlock(&g_sink.mutex);  // fails for a priority-inheriting one, whose owner id changed
    MakeSinkMutex();
}

void WriteLogNote(const char *text)
{
    const BoundedSinkLock lock;
    if (lock.Held()) {
        WriteNote(text);
    }
}

} // namespace vemo_platform
