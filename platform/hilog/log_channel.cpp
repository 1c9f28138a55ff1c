#include "log_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vemo_platform {

namespace {

// write(2) with SIGPIPE held back on this thread: a pipe whose reader is
// gone then fails with EPIPE instead of ending the host. A SIGPIPE that was
// already pending stays pending; the one this write raised is taken back.
ssize_t WriteWithoutSigpipe(int fd, const char *data, size_t size)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigset_t pending;
    (void)sigemptyset(&pipeSignal);
    (void)sigaddset(&pipeSignal, SIGPIPE);
    (void)sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    (void)pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !wasPending) {
        const struct timespec noWait {};
        (void)sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

void LogChannel::Adopt(int fd, bool owned)
{
    fd_ = fd;
    owned_ = owned;
    struct stat status {};
    kind_ = Kind::kPlain;
    if (fstat(fd, &status) == 0) {
        if (S_ISFIFO(status.st_mode)) {
            kind_ = Kind::kPipe;
        } else if (S_ISSOCK(status.st_mode)) {
            kind_ = Kind::kSocket;
        }
    }
}

bool LogChannel::OpenFile(const char *path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    Adopt(fd, true);
    return true;
}

void LogChannel::OpenStderr()
{
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        // A new open file description: O_NONBLOCK on descriptor 2 itself
        // would reach every process sharing it (the shell's terminal).
        const int fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            Adopt(fd, true);
            return;
        }
    }
    // A regular file does not wait; a socket takes a non-blocking send.
    Adopt(STDERR_FILENO, false);
}

ssize_t LogChannel::WriteSome(const char *data, size_t size) const
{
    for (;;) {
        ssize_t written = -1;
        switch (kind_) {
        case Kind::kSocket: written = send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL); break;
        case Kind::kPipe: written = WriteWithoutSigpipe(fd_, data, size); break;
        case Kind::kPlain: written = write(fd_, data, size); break;
        }
        if (written >= 0 || errno != EINTR) {
            return written;
        }
    }
}

void LogChannel::Close()
{
    if (owned_ && fd_ >= 0) {
        (void)close(fd_);  // a lost byte would already have failed its write
    }
    fd_ = -1;
    owned_ = false;
    kind_ = Kind::kPlain;
}

} // namespace vemo_platform
