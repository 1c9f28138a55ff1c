#include "log/followed_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace admtool {
namespace {

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Reason(int error) { return std::generic_category().message(error); }

// Waits up to `wait_ms` for `fd` to be readable (-1: for the time alone), or
// for `wake_fd`; true when `fd` is readable or closed.
bool WaitReadable(int fd, int wake_fd, int wait_ms)
{
    struct pollfd ready[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};  // a negative descriptor is passed over
    return poll(ready, 2, wait_ms) > 0 && ready[0].revents != 0;
}

// A file to read, or why not (ENOENT: it is not there).
struct Opened {
    int fd = -1;
    int error = 0;
    bool regular = false;  // else a FIFO or a device, read as it arrives like standard input
};

Opened OpenFile(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Opened{-1, errno, false};
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int why = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close(fd);
        return Opened{-1, why, false};
    }
    return Opened{fd, 0, S_ISREG(info.st_mode)};
}

} // namespace

Result<std::unique_ptr<FollowedInput>> FollowedInput::Open(const std::string &path)
{
    if (path == "-") {
        return std::unique_ptr<FollowedInput>(new FollowedInput(path, "<stdin>", STDIN_FILENO, true));
    }
    const Opened opened = OpenFile(path);
    if (opened.fd < 0 && opened.error != ENOENT) {
        return InputError("cannot read " + path + ": " + Reason(opened.error));
    }
    const bool stream = opened.fd >= 0 && !opened.regular;
    auto input = std::unique_ptr<FollowedInput>(new FollowedInput(path, path, opened.fd, stream));
    if (opened.fd < 0) {
        input->note_ = "does not exist yet; waiting for it to appear";
    }
    return input;
}

FollowedInput::FollowedInput(std::string path, std::string name, int fd, bool is_stream)
    : path_(std::move(path)), name_(std::move(name)), fd_(fd), is_stream_(is_stream)
{
}

FollowedInput::~FollowedInput()
{
    if (fd_ >= 0 && path_ != "-") {
        close(fd_);
    }
}

std::string FollowedInput::TakeNote() { return std::exchange(note_, {}); }

void FollowedInput::Restart(int fd, const char *note)
{
    if (fd != fd_) {
        close(fd_);
        fd_ = fd;
    }
    offset_ = 0;
    last_read_.clear();
    note_ = note;
}

bool FollowedInput::Appeared()
{
    const Opened opened = OpenFile(path_);
    if (opened.fd < 0) {
        // Something that cannot be read stands at the path: said once, and waited on.
        const std::string why = opened.error == ENOENT ? std::string() : "cannot read it: " + Reason(opened.error);
        if (why != waiting_because_) {
            waiting_because_ = why;
            note_ = why.empty() ? "does not exist; waiting for it to appear" : why + "; waiting";
        }
        return false;
    }
    fd_ = opened.fd;
    is_stream_ = !opened.regular;
    offset_ = 0;
    note_ = "appeared; reading it from its start";
    return true;
}

bool FollowedInput::Rewritten() const
{
    if (last_read_.empty()) {
        return false;
    }
    std::array<char, kLastReadBytes> now;
    const auto length = static_cast<ssize_t>(last_read_.size());
    return pread(fd_, now.data(), last_read_.size(), offset_ - length) != length ||
           std::memcmp(now.data(), last_read_.data(), last_read_.size()) != 0;
}

void FollowedInput::RememberLastRead(const char *data, size_t size)
{
    if (size >= kLastReadBytes) {
        last_read_.assign(data + size - kLastReadBytes, kLastReadBytes);
        return;
    }
    last_read_.append(data, size);
    if (last_read_.size() > kLastReadBytes) {
        last_read_.erase(0, last_read_.size() - kLastReadBytes);
    }
}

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
            Restart(fd, "replaced; reading the new file from its start");
            return true;
        }
        return false;
    }
    // Truncated in place (a log cleared with `> file`): its new content from the start.
    if (open_file.st_size < offset_) {
        Restart(fd_, "truncated; reading it again from its start");
        return true;
    }
    return false;
}

FollowedInput::Event FollowedInput::Next(std::vector<char> &buffer, size_t &got, int wait_ms, int wake_fd)
{
    got = 0;
    if (is_stream_) {
        if (!WaitReadable(fd_, wake_fd, wait_ms)) {
            return Event::kIdle;  // nothing yet, or woken
        }
    } else if (fd_ < 0) {
        if (!Appeared()) {
            (void)WaitReadable(-1, wake_fd, wait_ms);
        }
        return Event::kIdle;
    } else if (Rewritten()) {
        // Cleared and written again, perhaps past the old length, since the last read.
        Restart(fd_, "truncated; reading it again from its start");
        return Event::kRestart;
    }
    const ssize_t n =
        is_stream_ ? read(fd_, buffer.data(), buffer.size()) : pread(fd_, buffer.data(), buffer.size(), offset_);
    if (n > 0) {
        got = static_cast<size_t>(n);
        offset_ += n;
        if (!is_stream_) {
            RememberLastRead(buffer.data(), got);
        }
        return Event::kData;
    }
    if (is_stream_) {
        // Closed, or broken for good: either way nothing more will come.
        return n == 0 || (errno != EINTR && errno != EAGAIN) ? Event::kEnd : Event::kIdle;
    }
    if (n == 0 && CheckReplacedOrTruncated()) {
        return Event::kRestart;
    }
    // A file has no readiness to wait on: it is polled for growth.
    (void)WaitReadable(-1, wake_fd, wait_ms);
    return Event::kIdle;
}

} // namespace admtool
