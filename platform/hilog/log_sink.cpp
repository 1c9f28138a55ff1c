#include "log_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace vemo_platform {

namespace {

// Leaked on purpose: statements may still arrive from static destructors.
struct Sink {
    int fd = STDERR_FILENO;
    std::mutex mutex;
};

Sink &TheSink()
{
    static Sink *const sink = [] {
        auto *s = new Sink;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, and nothing in the process sets the environment
        const char *path = std::getenv("ADM_LOG_FILE");
        if (path != nullptr && path[0] != '\0') {
            const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0) {
                s->fd = fd;
            } else {
                (void)std::fprintf(stderr, "hilog: cannot open ADM_LOG_FILE %s (%s); logging to stderr\n", path,
                                   std::generic_category().message(errno).c_str());
            }
        }
        return s;
    }();
    return *sink;
}

} // namespace

void WriteLogLine(const std::string &line)
{
    Sink &sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = write(sink.fd, p, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nowhere else to report a failing log sink
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace vemo_platform
