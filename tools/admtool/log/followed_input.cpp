#include "log/followed_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace admtool {
namespace {

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

Result<std::unique_ptr<FollowedInput>> FollowedInput::Open(const std::string &path)
{
    if (path == "-") {
        return std::unique_ptr<FollowedInput>(new FollowedInput(path, "<stdin>", STDIN_FILENO, true));
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return InputError("cannot read " + path + ": " + std::generic_category().message(errno));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int why = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close(fd);
        return InputError("cannot read " + path + ": " + std::generic_category().message(why));
    }
    return std::unique_ptr<FollowedInput>(new FollowedInput(path, path, fd, false));
}

FollowedInput::FollowedInput(std::string path, std::string name, int fd, bool is_stdin)
    : path_(std::move(path)), name_(std::move(name)), fd_(fd), is_stdin_(is_stdin)
{
}

FollowedInput::~FollowedInput()
{
    if (!is_stdin_) {
        close(fd_);
    }
}

std::string FollowedInput::TakeNote() { return std::exchange(note_, {}); }

bool FollowedInput::CheckReplacedOrTruncated()
{
    struct stat open_file {};
    struct stat at_path {};
    if (fstat(fd_, &open_file) != 0) {
        return false;
    }
    // Rotated: the old file is read to its end, then the new one from its start.
    if (stat(path_.c_str(), &at_path) == 0 && !SameFile(open_file, at_path)) {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            close(fd_);
            fd_ = fd;
            offset_ = 0;
            note_ = "replaced; reading the new file from its start";
            return true;
        }
        return false;
    }
    // Truncated in place (a log cleared with `> file`): its new content from the start.
    if (open_file.st_size < offset_) {
        if (lseek(fd_, 0, SEEK_SET) == 0) {
            offset_ = 0;
            note_ = "truncated; reading it again from its start";
            return true;
        }
    }
    return false;
}

FollowedInput::Event FollowedInput::Next(std::vector<char> &buffer, size_t &got, int wait_ms)
{
    got = 0;
    if (is_stdin_) {
        struct pollfd ready {
            fd_, POLLIN, 0
        };
        if (poll(&ready, 1, wait_ms) <= 0) {
            return Event::kIdle;  // nothing yet, or a signal
        }
    }
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n > 0) {
        got = static_cast<size_t>(n);
        offset_ += n;
        return Event::kData;
    }
    if (is_stdin_) {
        // Closed, or broken for good: either way nothing more will come.
        return n == 0 || (errno != EINTR && errno != EAGAIN) ? Event::kEnd : Event::kIdle;
    }
    if (n == 0 && CheckReplacedOrTruncated()) {
        return Event::kIdle;
    }
    // A file has no readiness to wait on: it is polled for growth.
    (void)poll(nullptr, 0, wait_ms);
    return Event::kIdle;
}

} // namespace admtool
