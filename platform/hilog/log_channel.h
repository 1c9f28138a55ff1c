// A descriptor the log sink writes to without ever waiting: a write takes
// what the target accepts now, and a reader that went away gives an error,
// not SIGPIPE. Trivially destructible, so it can live in static storage.
#ifndef VEMO_PLATFORM_LOG_CHANNEL_H
#define VEMO_PLATFORM_LOG_CHANNEL_H

#include <sys/types.h>

#include <cstddef>

namespace vemo_platform {

class LogChannel {
public:
    // Opens `path` for appending (created 0644), non-blocking, so a FIFO
    // without a reader fails at once (ENXIO) instead of waiting for one.
    // False with errno set when it cannot be opened.
    bool OpenFile(const char *path);
    // Stderr. Where a write could wait (a pipe, a terminal) the channel
    // opens a description of its own to set non-blocking, leaving the
    // process's stderr as it is; otherwise it writes to descriptor 2.
    void OpenStderr();
    bool IsOpen() const { return fd_ >= 0; }
    // Writes what the target takes now: the byte count, or -1 with errno set
    // (EAGAIN when it is full).
    ssize_t WriteSome(const char *data, size_t size) const;
    // Closes a descriptor the channel opened itself.
    void Close();

private:
    enum class Kind { kPlain, kPipe, kSocket };
    void Adopt(int fd, bool owned);

    int fd_ = -1;
    bool owned_ = false;
    Kind kind_ = Kind::kPlain;
};

} // namespace vemo_platform

#endif
