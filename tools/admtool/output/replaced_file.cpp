#include "output/replaced_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "output/termination_watch.h"
#include "output/write_all.h"

namespace admtool {
namespace {

std::string Reason() { return std::generic_category().message(errno); }

mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Closes on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return fd_; }
    // The close's own error: the last buffered bytes of some files reach them only here.
    bool Close() { return close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

Status CheckWritten(int fd, const std::string &path)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size == 0) {
        return InputError("nothing was written to " + path);
    }
    return Done{};
}

// Beside the path, so that the rename stays on one file system.
Status Replace(const std::string &path, const std::function<Status(int fd)> &write, mode_t mode)
{
    std::string temporary = path + ".XXXXXX";
    Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        return InputError(fmt::format("cannot create a file beside {}: {}", path, Reason()));
    }
    // mkstemp makes the file private, where a new output takes the umask as any other does.
    Status written = fchmod(fd.Get(), mode) == 0
                         ? write(fd.Get())
                         : Status(InputError(fmt::format("cannot set the permissions of a file beside {}: {}", path,
                                                         Reason())));
    if (written) {
        written = CheckWritten(fd.Get(), path);
    }
    if (!fd.Close() && written) {
        written = InputError(fmt::format("cannot write {}: {}", path, Reason()));
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = InputError(fmt::format("cannot rename the file to {}: {}", path, Reason()));
    }
    if (!written) {
        (void)std::remove(temporary.c_str());  // the error above is the one to report
    }
    return written;
}

// A FIFO, a device or what a link leads to is written into as it is, once
// the whole picture is drawn in memory; nothing is made beside it.
Status WriteThrough(const std::string &path, const std::function<Status(int fd)> &write)
{
    Descriptor drawn(memfd_create("admtool-picture", MFD_CLOEXEC));
    if (drawn.Get() < 0) {
        return InputError(fmt::format("cannot draw {}: {}", path, Reason()));
    }
    if (Status written = write(drawn.Get()); !written) {
        return written;
    }
    if (Status written = CheckWritten(drawn.Get(), path); !written) {
        return written;
    }
    Descriptor out(open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (out.Get() < 0 || fstat(out.Get(), &info) != 0) {
        return InputError(fmt::format("cannot write {}: {}", path, Reason()));
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
        return InputError(path + " leads to neither a file, a FIFO nor a character device; a picture goes to none else");
    }
    std::vector<char> chunk(size_t{64} * 1024);
    for (off_t at = 0;;) {
        const ssize_t got = pread(drawn.Get(), chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (!WriteAll(out.Get(), std::string_view(chunk.data(), static_cast<size_t>(got)))) {
            return InputError(fmt::format("cannot write {}: {}", path, Reason()));
        }
        at += got;
    }
    if (!out.Close()) {
        return InputError(fmt::format("cannot write {}: {}", path, Reason()));
    }
    return Done{};
}

} // namespace

Status ReplaceFile(const std::string &path, const std::function<Status(int fd)> &write)
{
    // A signal to end comes into effect once the drawing is stopped and the temporary file gone.
    const TerminationWatch watch(TerminationWatch::Kind::kRaisedAgain);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return Replace(path, write, 0666 & ~CurrentUmask());
    }
    if (S_ISREG(info.st_mode)) {
        return Replace(path, write, info.st_mode & 0777);  // as writing into it would have left it
    }
    // Refused before any work where nothing could be written.
    if (S_ISDIR(info.st_mode)) {
        return InputError(path + " is a directory");
    }
    return WriteThrough(path, write);
}

Status ReplaceFileWithText(const std::string &path, const std::string &text)
{
    return ReplaceFile(path, [&](int fd) {
        return WriteAll(fd, text) ? Status(Done{})
                                  : Status(InputError(fmt::format("cannot write {}: {}", path,
                                                                  std::generic_category().message(errno))));
    });
}

} // namespace admtool
